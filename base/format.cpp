// A small printf: only what the program's messages need, bounded by the buffer size.
#include "base/format.h"

namespace {

struct Output {
  char* buffer;
  int capacity;
  int length;
};

// Stores a byte only while one slot is left over, so `length` never exceeds capacity - 1 and the
// terminator always fits; anything past that is dropped silently.
void putChar(Output* out, char c) {
  if (out->length + 1 < out->capacity) out->buffer[out->length++] = c;
}

void putPadding(Output* out, int count, char pad) {
  for (int i = 0; i < count; ++i) putChar(out, pad);
}

struct Spec {
  bool leftAlign;
  bool zeroPad;
  int width;
  int precision;  // -1: none
  bool wide64;
};

void putText(Output* out, const Spec& spec, const char* text) {
  if (text == nullptr) text = "(null)";
  int length = 0;
  while (text[length] != 0 && (spec.precision < 0 || length < spec.precision)) ++length;
  // A width at or below the text length (or a negative width from '*') gives a zero or negative
  // count, so no padding is added.
  if (!spec.leftAlign) putPadding(out, spec.width - length, ' ');
  for (int i = 0; i < length; ++i) putChar(out, text[i]);
  if (spec.leftAlign) putPadding(out, spec.width - length, ' ');
}

// UTF-16 text is shown with its ASCII characters and '?' for the rest: it only appears in
// diagnostics, where the narrow form of a name is shown too.
void putWideText(Output* out, const Spec& spec, const WideChar* text) {
  char narrow[256];
  int length = 0;
  if (text != nullptr) {
    // At most 255 units, so narrow[length] still has room for the terminator.
    while (text[length] != 0 && length < 255 && (spec.precision < 0 || length < spec.precision)) {
      narrow[length] = text[length] < 0x80 ? char(text[length]) : '?';
      ++length;
    }
  }
  narrow[length] = 0;
  Spec plain = spec;
  // Precision was already applied while copying, so putText must not cut the text again.
  plain.precision = -1;
  putText(out, plain, narrow);
}

// Digits come out lowest first and are written in reverse; 24 slots hold the 20 decimal digits of
// any 64-bit value. Zero padding goes between the sign and the digits: -5 with width 4 gives total
// 2, so "-" then "00" then "5", that is "-005".
void putNumber(Output* out, const Spec& spec, uint64_t value, bool negative, unsigned base,
               bool upper) {
  char digits[24];
  int count = 0;
  const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[count++] = set[value % base];
    value /= base;
  } while (value != 0);
  const int total = count + (negative ? 1 : 0);
  if (!spec.leftAlign && !spec.zeroPad) putPadding(out, spec.width - total, ' ');
  if (negative) putChar(out, '-');
  if (!spec.leftAlign && spec.zeroPad) putPadding(out, spec.width - total, '0');
  while (count > 0) putChar(out, digits[--count]);
  if (spec.leftAlign) putPadding(out, spec.width - total, ' ');
}

// Reads flags, width, precision and length prefix after a '%' and returns the pointer at the
// conversion letter; '*' takes its value from the next int argument, and a bare '.' means
// precision 0.
const char* parseSpec(const char* format, Spec* spec, va_list* arguments) {
  spec->leftAlign = false;
  spec->zeroPad = false;
  spec->width = 0;
  spec->precision = -1;
  spec->wide64 = false;
  for (;; ++format) {
    if (*format == '-') spec->leftAlign = true;
    else if (*format == '0') spec->zeroPad = true;
    else break;
  }
  if (*format == '*') {
    spec->width = va_arg(*arguments, int);
    ++format;
  }
  while (*format >= '0' && *format <= '9') spec->width = spec->width * 10 + (*format++ - '0');
  if (*format == '.') {
    ++format;
    spec->precision = 0;
    if (*format == '*') {
      spec->precision = va_arg(*arguments, int);
      ++format;
    }
    while (*format >= '0' && *format <= '9') spec->precision = spec->precision * 10 + (*format++ - '0');
  }
  if (format[0] == 'I' && format[1] == '6' && format[2] == '4') {
    spec->wide64 = true;
    format += 3;
  } else if (format[0] == 'l' && format[1] == 'l') {
    spec->wide64 = true;
    format += 2;
  } else if (format[0] == 'l') {
    ++format;  // long is 32 bits in the messages we format
  }
  return format;
}

}  // namespace

int formatTextV(char* buffer, int capacity, const char* format, va_list arguments) {
  Output out = {buffer, capacity, 0};
  va_list args;
  // A local copy, so its address can be handed to parseSpec for the '*' arguments.
  va_copy(args, arguments);
  while (*format != 0) {
    if (*format != '%') {
      putChar(&out, *format++);
      continue;
    }
    Spec spec;
    format = parseSpec(format + 1, &spec, &args);
    const char kind = *format;
    // A format ending inside a specification stops the output there.
    if (kind == 0) break;
    ++format;
    switch (kind) {
      case 's': putText(&out, spec, va_arg(args, const char*)); break;
      case 'S': putWideText(&out, spec, va_arg(args, const WideChar*)); break;
      case 'c': {
        const char text[2] = {char(va_arg(args, int)), 0};
        putText(&out, spec, text);
        break;
      }
      case 'd':
      case 'i': {
        // Without a 64-bit prefix the argument was passed as int and is widened here.
        const int64_t value = spec.wide64 ? va_arg(args, int64_t) : va_arg(args, int);
        // Negating in unsigned arithmetic also gives the magnitude of the most negative 64-bit
        // value.
        const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        putNumber(&out, spec, magnitude, value < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const uint64_t value = spec.wide64 ? va_arg(args, uint64_t) : va_arg(args, unsigned);
        putNumber(&out, spec, value, false, kind == 'u' ? 10 : 16, kind == 'X');
        break;
      }
      // Any other letter is printed as it is, which is how "%%" gives '%'.
      default: putChar(&out, kind); break;
    }
  }
  va_end(args);
  if (capacity > 0) buffer[out.length] = 0;
  // The count of bytes actually stored, not what the full text would have needed.
  return out.length;
}

int formatText(char* buffer, int capacity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = formatTextV(buffer, capacity, format, arguments);
  va_end(arguments);
  return length;
}
