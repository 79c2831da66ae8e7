// The names of the volumes of a set, for the reader that follows a set and the writer that
// makes one: each volume's name is derived from the one before it.
//
// Two schemes: a number before the extension (arc.part1.tul, arc.part2.tul, ...) or a
// count in the extension itself (arc.tul, arc.t00, arc.t01, ...). A self-extracting first
// volume (setup.exe) is followed by volumes derived from setup.tul. The main block's
// MAIN_NUMBERED_VOLUMES flag (block_records.h) tells the reader which scheme a set uses.
#pragma once

#include "base/types.h"

// Turns name (capacity units with the terminator) into the name of the following volume,
// in place. False, with name unchanged, when the new name does not fit.
bool nextVolumeName(char* name, int capacity, bool extensionScheme);
bool nextVolumeNameW(WideChar* name, int capacity, bool extensionScheme);
