#pragma once

#include <string>
#include <string_view>

namespace wrenbic {

// Help text (code page 437 bytes) put into the outputs so that no byte of it can be taken
// for markup or script: each function appends `text` to `out` in one form.

// For an HTML page in UTF-8, as element text or an attribute value in double quotes: "&",
// "<", ">", '"' and "'" become character references, the rest UTF-8 as AppendUtf8 writes it.
void AppendHtml(std::string* out, std::string_view text);

// As plain UTF-8 text, nothing escaped: for the names in the docset's index.
void AppendUtf8(std::string* out, std::string_view text);

// The same in plain ASCII: every character beyond ASCII as a numeric character reference
// (&#9472;). For the files of the HTML Help project, which its compiler stores byte for
// byte and its viewer reads in no fixed encoding.
void AppendAsciiHtml(std::string* out, std::string_view text);

// As the contents of a JavaScript string in double quotes, in plain ASCII: "\\" and '"'
// escaped, control characters and everything beyond ASCII as \uXXXX. "<" is written as
// \u003C, so no "</script>" can appear either.
void AppendJsString(std::string* out, std::string_view text);

}  // namespace wrenbic
