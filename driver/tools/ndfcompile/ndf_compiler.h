// Compiles a readable model description into the binary driver data file ("ZNDF").
//
// The description lists the items of the file, each as the 32-bit slots, texts and counted
// arrays of its layout, in file order:
//
//   version 0x01300000          format version (header offset 20)
//   item 20                     item id 1 to 95, then its contents up to the matching "end"
//     count dpi=600             "count" is the number of elements of the next list (counts
//     list                      and lists pair up in order); "name=" before a value only
//       element 9 [1 2] end     documents it
//     end
//   end
//
// Values: integers (decimal, 0x hex, negative) give one u32 slot; [a b c] a counted array
// (u32 count, then the slots); [[a b] [c d]] a counted array of entries (the count is the
// number of entries); "text"/N a text field of N bytes, zero-filled; "text" alone a
// zero-terminated text padded to 4 bytes; sized "text" a u32 length and the padded text;
// bytes "0a0b..." raw bytes padded to 4; zeros N that many zero bytes; name: a label and
// @name the offset of that label from the start of the item. '#' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::driver {

struct NdfCompileResult {
    bool ok{false};
    std::string error; // "line N: ..." when !ok
    std::vector<std::uint8_t> image;
};

NdfCompileResult compileNdf(const std::string& text);

} // namespace orvia::driver
