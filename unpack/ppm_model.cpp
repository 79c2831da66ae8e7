// The context model of PPM blocks, still to come: no block starts, so the decoder stops the
// file, and a model left over from a solid predecessor cannot exist.
#include "unpack/ppm_model.h"

void PpmModel::init(PackedInput*) { reserved = 0; }

bool PpmModel::startBlock(int32_t*) { return false; }

int32_t PpmModel::decodeSymbol() { return -1; }

void PpmModel::resetAfterError() {}

void PpmModel::release() {}
