// The archive comment read as installer script lines: one line at a time, split into the
// command name and its value at the first '=', and the Text/License blocks of lines that
// follow a command. Nothing here expands environment variables; the passes do that.
#pragma once

// Name and value buffers of one line; a physical line longer than this, less the
// terminator, is read as several lines.
const int SCRIPT_LINE_CAPACITY = 4096;
// A Text or License block, terminator included.
const int TEXT_BLOCK_CAPACITY = 65536;

// What readScriptLine found besides the text.
struct ScriptLineInfo {
  bool overlong;  // cut at SCRIPT_LINE_CAPACITY - 1 characters; the rest is the next line
  bool hasEquals;  // a value buffer was given and the line held an '='
};

// Reads the line at text into name (and, when value is non-null, the text after its first
// '=' into value), both capacity bytes and always terminated. Without a value buffer the
// whole line goes to name. A line ends at LF, at CR LF, or at a lone CR. Returns the
// position after the line, or null when text is null or empty (then name is empty).
const char* readScriptLine(const char* text, char* name, char* value, int capacity,
                           ScriptLineInfo* info);

// Collects the lines that follow a block command, starting at text: leading "{" lines are
// skipped, a line starting with "}" ends the block, each line is kept with trailing blanks
// removed and CR LF after it. Returns a newly allocated TEXT_BLOCK_CAPACITY-byte buffer that
// the caller frees with memFree.
char* readTextBlock(const char* text);
