// The preflight's document, "kovrom/kovpreflight/1"
// (schemas/kovpreflight.schema.json).
#include <cstdio>

#include "check_lines.h"
#include "digest/sha256.h"
#include "json_outputs.h"
#include "kovimg/rom_layout.h"

namespace kovpreflight {

namespace {

using nlohmann::json;

constexpr char schema_name[] = "kovrom/kovpreflight/1";

std::string hex2(uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

template <typename T>
json or_null(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json ranges_json(const std::vector<verdict::AddressRange>& ranges) {
    json list = json::array();
    for (const verdict::AddressRange& r : ranges)
        list.push_back({{"area", r.name},
                        {"first", verdict::hex_address(r.first)},
                        {"last", verdict::hex_address(r.last)}});
    return list;
}

json ranges_json(const std::optional<std::vector<verdict::AddressRange>>& ranges) {
    return ranges ? ranges_json(*ranges) : json(nullptr);
}

json identity_json(const std::optional<IdentityBlock>& block) {
    if (!block) return nullptr;
    return {{"identity", printable(block->identity)},
            {"digits", printable(block->digits)},
            {"version", block->version},
            {"offset", block->offset}};
}

json record_json(const std::optional<MacRecordSeen>& record) {
    if (!record) return nullptr;
    return {{"address", verdict::hex_address(record->address)},
            {"length", record->length},
            {"code", hex_bytes(record->code)},
            {"placeholder", record->placeholder}};
}

const Check& check_of(const Preflight& p, const std::string& id) {
    for (const Check& c : p.checks)
        if (c.id == id) return c;
    throw std::logic_error("no check " + id);
}

json changes_json(const Findings& f, const Preflight& p) {
    json units = json::array();
    json counts = {{"boot_block", 0}, {"nvram", 0}, {"rest", 0}};
    for (const Unit& u : p.units) {
        units.push_back({{"address", verdict::hex_address(u.address)},
                         {"region", u.region},
                         {"kept", u.kept},
                         {"changes", u.changes},
                         {"unwritable", u.unwritable},
                         {"erased", u.erased},
                         {"programmed", u.programmed}});
        if (!u.changes) continue;
        const std::string key = u.region == "boot-block" ? "boot_block" : u.region;
        counts[key] = counts[key].get<unsigned>() + 1;
    }
    json unwritable = json::array();
    for (uint32_t a : f.unwritable) unwritable.push_back(verdict::hex_address(a));
    const bool ran = f.dry.machine.bus_cycles > 0;
    return {{"kept_ranges_service", ranges_json(f.areas.kept_service)},
            {"kept_ranges_direct", ranges_json(f.areas.kept_direct)},
            {"kept_on_path", ranges_json(f.areas.kept)},
            {"boot_block_size", f.areas.boot_block_size},
            {"nvram_size", f.areas.nvram_size},
            {"changed_units", counts},
            {"unwritable_units", unwritable},
            {"erase_operations", ran ? json(erase_count(f)) : json(nullptr)},
            {"program_operations", ran ? json(program_count(f)) : json(nullptr)},
            {"simulated_us", ran ? json(f.dry.machine.simulated_us) : json(nullptr)},
            {"units", units}};
}

json exposure_json(const Findings& f) {
    const Exposure& e = f.exposure;
    json windows = json::array();
    for (const Window& w : e.windows)
        windows.push_back({{"from_us", w.from_us}, {"to_us", w.to_us}, {"failing", w.failing}});
    json phases = json::array();
    for (size_t i = 0; i < e.phases.size(); ++i)
        phases.push_back({{"name", e.phases[i].name},
                          {"first_cycle", e.phases[i].first_cycle},
                          {"end_cycle", e.phases[i].end_cycle},
                          {"first_us", or_null(e.phase_first_us[i])}});
    json cuts = json::array();
    for (const Cut& c : e.cuts)
        cuts.push_back({{"cycle", c.cycle},
                        {"cut_us", c.cut_us},
                        {"kind", c.kind},
                        {"phase", c.phase},
                        {"would_start", c.would_start},
                        {"completes_after", c.completes_after},
                        {"problems", c.problems},
                        {"replay", or_null(c.replay)}});
    const std::string& keep = f.request->keep_dir;
    return {
        {"measured", e.measured},
        {"not_measured", e.measured ? json(nullptr) : json(e.not_measured)},
        {"cuts", e.cuts.size()},
        {"failing", e.failing},
        {"incomplete_after", e.incomplete_after},
        {"run_us", e.measured ? json(e.run_us) : json(nullptr)},
        {"window_ms", e.measured ? json(static_cast<double>(e.window_us) / 1000.0) : json(nullptr)},
        {"windows", windows},
        {"phases", phases},
        {"cut_list", cuts},
        {"kept_copies", keep.empty() ? json(nullptr) : json(keep)}};
}

}  // namespace

json findings_json(const Findings& f, const Preflight& p) {
    const Request& r = *f.request;
    json d;
    d["schema"] = schema_name;
    d["tool"] = kovtools::tool_json("kovpreflight");
    d["verdict"] = verdict_name(p.verdict);
    d["exit_status"] = exit_status(p.verdict);
    json reasons = json::array(), checks = json::array(), warnings = json::array();
    for (const Check& c : p.checks) {
        checks.push_back({{"id", c.id},
                          {"title", c.title},
                          {"status", status_name(c.status)},
                          {"line", c.line}});
        for (const std::string& reason : c.reasons) {
            reasons.push_back({{"check", c.id}, {"text", reason}});
            if (c.status == Status::warn) warnings.push_back({{"check", c.id}, {"text", reason}});
        }
    }
    d["reasons"] = reasons;
    d["checks"] = checks;
    d["board"] = {{"name", f.board.name},
                  {"profile_sha256", kovtools::sha256_hex(r.board_profile)},
                  {"flash_file", or_null(r.flash_file)},
                  {"flash_sha256", kovtools::sha256_hex(f.before)}};
    d["image"] = {{"file", r.image_file},
                  {"sha256", kovtools::sha256_hex(r.image)},
                  {"size", r.image.size()}};
    d["command_tail"] = f.tail.size() > 1 ? f.tail.substr(1) : f.tail;
    d["build"] = r.com_file.empty() ? "host" : "com";
    d["com_sha256"] = r.com_file.empty() ? json(nullptr) : json(kovtools::sha256_hex(r.com));

    const bool offered = f.board.service.mode != sim::ServiceMode::none;
    d["path"] = {{"taken", f.areas.through_service ? "service" : "direct"},
                 {"why", check_of(p, "path").line},
                 {"service_offered", offered}};
    std::optional<std::string> chipset;
    for (const sim::PciFunctionProfile& fn : f.board.chipset.functions)
        if ((fn.class_code >> 8) == 0x0601) {
            char id[16];
            std::snprintf(id, sizeof id, "%04X:%04X", fn.vendor_id, fn.device_id);
            chipset = std::string(id) + (fn.model.empty() ? "" : " (" + fn.model + ")");
            break;
        }
    const std::string& chipset_line = f.chipset_line;
    const std::string& shown = f.part_shown;
    const uint8_t code = f.f000[kovimg::size_code_offset];
    d["parts"] = {
        {"chipset", or_null(chipset)},
        {"chipset_line", chipset_line.empty() ? json(nullptr) : json(chipset_line)},
        {"flash_part", f.board.flash.part.empty() ? json(nullptr) : json(f.board.flash.part)},
        {"part_shown", shown.empty() ? json(nullptr) : json(shown)},
        {"part_supported", !part_refused(f)},
        {"rom_size", f.board.flash_size},
        {"file_size", r.image.size()},
        {"size_code", hex2(code)},
        {"size_code_size", kovimg::size_for_code(code)}};
    d["identity"] = {{"k_given", f.k_given},
                     {"board", identity_json(f.identity.board)},
                     {"image", identity_json(f.identity.image)},
                     {"outcome", identity_outcome_name(f.identity.outcome)},
                     {"message", f.identity.outcome == IdentityOutcome::pass ? json(nullptr)
                                                                             : json(f.k_message)}};
    d["checksum"] = {{"applies", f.records.gate_applies},
                     {"why", check_of(p, "checksum").line},
                     {"firmware_class", hex2(f.records.firmware_class)},
                     {"field", verdict::hex_address(f.records.checksum_field)},
                     {"boot_block_size", f.records.checksum_covers},
                     {"holds", f.records.checksum_holds}};
    json mac_warnings = json::array();
    for (const std::string& w : check_of(p, "mac").reasons) mac_warnings.push_back(w);
    d["mac"] = {{"board_record", record_json(f.records.board_record)},
                {"image_record", record_json(f.records.image_record)},
                {"after_record", record_json(mac_record(f.expected))},
                {"carried", f.records.carried},
                {"warnings", mac_warnings}};
    d["changes"] = changes_json(f, p);
    d["warnings"] = warnings;
    const sim::RunOutcome& o = f.dry.outcome;
    const bool as_expected = f.verdict.matches_image == true && f.verdict.kept_intact != false;
    std::optional<uint32_t> differs = f.verdict.image_differs_at;
    if (!differs && f.verdict.kept_intact == false) differs = f.verdict.kept_changed_at;
    d["dry_run"] = {{"end", sim::run_end_name(o.end)},
                    {"end_message", or_null(o.end_message)},
                    {"end_kind", o.end_kind},
                    {"completed", f.completed},
                    {"flash_as_expected", f.completed ? json(as_expected) : json(nullptr)},
                    {"differs_at", differs ? json(verdict::hex_address(*differs)) : json(nullptr)},
                    {"board_would_start", f.verdict.start.would_start},
                    {"flash_sha256", kovtools::sha256_hex(f.dry.flash)},
                    {"screen", f.dry.screen}};
    d["exposure"] = exposure_json(f);
    return d;
}

}  // namespace kovpreflight
