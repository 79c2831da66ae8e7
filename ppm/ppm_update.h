// The context model's bookkeeping after a symbol: frequency updates, rescaling, and the
// update that adds the symbol to the contexts the escapes passed and creates successors.
// Independent of the range coder; the coding steps in ppm_coding.h call these.
#pragma once

#include "ppm/ppm_context_model.h"

// Halves the frequencies of the current context (the found state first), dropping symbols
// that reach zero.
void ppmRescale(PpmContextModel* p);
// A later state of a context with several symbols was found.
void ppmUpdateLater(PpmContextModel* p, uint32_t state);
// A state was found among the unmasked symbols after an escape.
void ppmUpdateAfterEscape(PpmContextModel* p, uint32_t state);
// After a found symbol: moves to its successor or updates the model (restarting it when
// memory runs out).
void ppmNextContext(PpmContextModel* p);
