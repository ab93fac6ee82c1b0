// Compile-time assembly of fixed console texts. A message is a byte string
// built once from literal pieces (so a shared piece such as the separator
// line is written once) and stored with the "$" that ends DOS string output.
#pragma once

#include <stddef.h>

namespace kovrom {

template <size_t N>
struct FixedText {
    static_assert(N > 0, "a fixed text is never empty");
    char bytes[N] = {};
};

template <typename T>
struct TextLength;
template <size_t N>
struct TextLength<char[N]> {
    static constexpr size_t value = N - 1;  // a literal's NUL is not text
};
template <size_t N>
struct TextLength<FixedText<N>> {
    static constexpr size_t value = N;
};

template <size_t N>
constexpr size_t copy_text(char* out, const char (&literal)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) out[i] = literal[i];
    return N - 1;
}
template <size_t N>
constexpr size_t copy_text(char* out, const FixedText<N>& text) {
    for (size_t i = 0; i < N; ++i) out[i] = text.bytes[i];
    return N;
}

// The pieces one after another: string literals and other fixed texts.
template <typename... Parts>
constexpr auto join(const Parts&... parts) {
    FixedText<(TextLength<Parts>::value + ...)> out;
    size_t at = 0;
    ((at += copy_text(out.bytes + at, parts)), ...);
    return out;
}

template <size_t N>
constexpr FixedText<N> repeat(char c) {
    FixedText<N> out;
    for (size_t i = 0; i < N; ++i) out.bytes[i] = c;
    return out;
}

template <size_t N>
constexpr bool contains_dollar(const FixedText<N>& text) {
    for (size_t i = 0; i < N; ++i)
        if (text.bytes[i] == '$') return true;
    return false;
}

// Not constexpr and never defined: reaching it makes a constant
// initialisation ill-formed, so a bad text is refused at compile time.
void console_text_holds_a_dollar();

// The stored form: the text and its "$". A "$" inside the text would cut
// the output short.
template <typename Text>
constexpr auto dollar_terminated(const Text& text) {
    if (contains_dollar(join(text))) console_text_holds_a_dollar();
    return join(text, "$");
}

template <typename... Parts>
constexpr auto stored_text(const Parts&... parts) {
    return dollar_terminated(join(parts...));
}

}  // namespace kovrom
