// FilterProgram: the code of a filter decoded once into commands for the filter machine,
// with the static data the code carries. Built-in programs become one command that runs
// their native routine.
#pragma once

#include "base/memory.h"
#include "base/types.h"
#include "unpack/filter_vm.h"

struct FilterProgram {
  GrowArray<VmCommand> commands;  // always ends with a ret
  GrowArray<VmStep> steps;  // the commands as the interpreter runs them
  GrowArray<uint8_t> staticData;
};

void programInit(FilterProgram* program);
void programRelease(FilterProgram* program);

// Decodes code bytes into program (which must be empty). Code whose check byte does not
// match gives an empty program (a lone ret), which leaves its input as it is; a command
// whose bits would run past the code's end is padding, not a command. recognizeBuiltins
// false interprets the code of built-in routines too (tests compare both ways). Out of
// memory ends the process.
void prepareProgram(FilterProgram* program, const uint8_t* code, uint32_t length, bool recognizeBuiltins = true);

// After a failed run: the program does nothing from then on.
void disableProgram(FilterProgram* program);

// Runs the program on the machine's current state (vmRun). Writes to immediates change the
// program's commands, which the filter's later runs then see.
bool runProgram(FilterVm* vm, FilterProgram* program);
