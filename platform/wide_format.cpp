/*
 * Formats UTF-16 text through a writer that stores a character only while room remains for the
 * terminating NUL, so long output is cut short instead of overrunning the buffer. FormatWide walks
 * the format once: it copies plain characters, turns "%%" into '%', and gives each other
 * conversion the next argument in order. Finish then writes the NUL and returns the count.
 */
#include "sonquet/platform/wide_format.h"

namespace sonquet::platform {

namespace {

class BoundedWriter {
 public:
  BoundedWriter(char16_t* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void Put(char16_t c) {
    // Keeps the last slot for the NUL. With capacity 4 at most 3 characters are stored, and with
    // capacity 0 or 1 none are. Dropped characters are not counted.
    if (written_ + 1 < capacity_) buffer_[written_++] = c;
  }
  void PutString(const char16_t* s) {
    for (; s != nullptr && *s != 0; ++s) Put(*s);
  }
  void PutDecimal(int32_t value) {
    // Built from the unsigned magnitude: negating INT32_MIN would overflow.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Ten digits fit the largest magnitude, 2147483648 from INT32_MIN.
    char16_t digits[10];
    int count = 0;
    // Digits come out least significant first. For -305 the loop stores 5, 0, 3, then '-' is put
    // and the digits are read back as 3, 0, 5. The do-loop still writes "0" for zero.
    do {
      digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) Put(u'-');
    while (count > 0) Put(digits[--count]);
  }
  std::size_t Finish() {
    // written_ is at most capacity_ - 1 here, because Put stops there. With capacity 0 the buffer
    // is never touched.
    if (capacity_ > 0) buffer_[written_] = 0;
    return written_;
  }

 private:
  char16_t* buffer_;
  std::size_t capacity_;
  std::size_t written_ = 0;
};

}  // namespace

std::size_t FormatWide(char16_t* buffer, std::size_t capacity, const char16_t* format,
                       const FormatArgument* arguments, std::size_t argumentCount) {
  BoundedWriter out(buffer, capacity);
  std::size_t next = 0;
  for (const char16_t* p = format; p != nullptr && *p != 0; ++p) {
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    const char16_t conversion = *++p;
    // A '%' at the end of the format stops formatting.
    if (conversion == 0) break;
    if (conversion == u'%') {
      out.Put(u'%');
      continue;
    }
    // Every conversion other than "%%" consumes an argument, even an unknown letter or a type
    // mismatch. Those print nothing, and so does a null string.
    const FormatArgument* argument = next < argumentCount ? &arguments[next++] : nullptr;
    if (argument == nullptr) continue;
    if (conversion == u's') {
      if (const auto* text = std::get_if<const char16_t*>(argument)) out.PutString(*text);
    } else if (conversion == u'd') {
      if (const auto* number = std::get_if<int32_t>(argument)) out.PutDecimal(*number);
    }
  }
  return out.Finish();
}

}  // namespace sonquet::platform
