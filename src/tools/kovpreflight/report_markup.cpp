/*
 * Passes text for both HTML and XML to one shared escaper.
 */
#include "report_markup.h"

#include "markup/xml_escape.h"

namespace kovpreflight {

std::string markup_escaped(std::string_view text) {
    return kovtools::xml_escaped(text, false);
}

}  // namespace kovpreflight
