// A value of a board profile together with where it came from: the save
// file, a line of the screen, an option, or a default that stands in for
// what nothing the user gave could tell.
#pragma once

#include <string>

namespace kovprofile {

template <class T>
struct Sourced {
    T value{};
    std::string from;     // "the save file: ...", "the screen line ...", "option --port"
    bool learnt = false;  // false: a default stands in
};

template <class T>
Sourced<T> learnt(T value, std::string from) {
    return {std::move(value), std::move(from), true};
}

template <class T>
Sourced<T> assumed(T value, std::string why) {
    return {std::move(value), std::move(why), false};
}

}  // namespace kovprofile
