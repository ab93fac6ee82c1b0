/*
 * Translates mode words into ServiceMode and switches an existing profile to another mode,
 * bringing its signature offsets into line with it. The word is checked before anything changes,
 * so a wrong one throws and leaves the profile as it was.
 */
#include "sim/firmware/service_profile.h"

#include <stdexcept>
#include <string>

namespace sim {

std::optional<ServiceMode> service_mode_named(std::string_view name) {
    if (name == "none") return ServiceMode::none;
    if (name == "register") return ServiceMode::register_image;
    if (name == "area") return ServiceMode::parameter_area;
    return std::nullopt;
}

void override_service_mode(ServiceProfile& service, std::string_view mode) {
    const std::optional<ServiceMode> named = service_mode_named(mode);
    if (!named)
        throw std::invalid_argument("service mode '" + std::string(mode) +
                                    "' is not none, register or area");
    service.mode = *named;
    switch (*named) {
        case ServiceMode::none:
            service.rup_offset.reset();
            service.c7s_offset.reset();
            service.hts_offset.reset();
            break;
        case ServiceMode::register_image:
            // A default fills in only where the board has no offset: "$RUP" at F600h stays there,
            // and an unset one goes to F500h.
            if (!service.rup_offset) service.rup_offset = default_rup_offset;
            service.c7s_offset.reset();
            service.hts_offset.reset();
            break;
        case ServiceMode::parameter_area:
            if (!service.rup_offset) service.rup_offset = default_rup_offset;
            if (!service.c7s_offset) service.c7s_offset = default_c7s_offset;
            if (!service.hts_offset) service.hts_offset = default_hts_offset;
            break;
    }
}

}  // namespace sim
