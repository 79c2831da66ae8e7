// The self-extracting module's main function.
#pragma once

// Runs the whole program and returns the process exit code held by the error state.
int sfxMain();
