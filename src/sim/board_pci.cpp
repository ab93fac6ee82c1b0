/*
 * Turns the parsed TOML of the [[pci]] and [chipset] sections into a ChipsetProfile, throwing at
 * the first thing it cannot accept. Each of the two entry points at the end builds a Reader around
 * the profile's name, so that messages carry it, and passes its tables to helpers that refuse
 * unknown keys before reading values. Absent optional keys leave the defaults of the profile
 * structs. The checks that span several [[pci]] entries run once all of them have been read.
 */
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "sim/board.h"
#include "sim/board_pci_parse.h"

namespace sim {

namespace {

constexpr std::string_view bridge_models[] = {"via_686", "via_8233",   "piix4",    "ich",
                                              "sis",     "nvidia_mcp", "st_client"};

// Checked access to TOML nodes: a value that breaks its limits ends in fail, which throws, so
// callers use results without testing them. It holds only a view of the profile's name, which must
// outlive it.
class Reader {
  public:
    explicit Reader(std::string_view source) : source_(source) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw BoardError(std::string(source_) + ": " + what);
    }

    // Stops at the first key not in the list, so a misspelt optional key is reported instead of
    // quietly leaving its default.
    void only_keys(const toml::table& table, std::string_view where,
                   std::initializer_list<std::string_view> allowed) const {
        for (const auto& [key, node] : table) {
            bool known = false;
            for (std::string_view name : allowed) known = known || key.str() == name;
            if (!known)
                fail("unknown key '" + std::string(key.str()) + "' in " + std::string(where));
        }
    }

    uint32_t number(const toml::node& node, std::string_view name, uint32_t max) const {
        // Only an integer node is read as one: toml++ would convert a float
        // such as 4e20 with an out-of-range cast.
        const auto value = node.is_integer() ? node.value_exact<int64_t>() : std::nullopt;
        // The limit is widened to int64_t so the comparison stays signed: -1 is refused, and so is
        // 0x1FF against a limit of 0xFF, which a later cast to a byte would cut to 0xFF.
        if (!value || *value < 0 || *value > static_cast<int64_t>(max)) {
            fail(std::string(name) + " must be an integer from 0 to " + std::to_string(max));
        }
        return static_cast<uint32_t>(*value);
    }

    // T is not checked against `max`: the caller must pass a limit that fits T, since the cast
    // would drop higher bits. An absent key leaves `out` untouched.
    template <class T>
    void optional_number(const toml::table& table, std::string_view key, T& out,
                         uint32_t max) const {
        if (const toml::node* node = table.get(key)) out = static_cast<T>(number(*node, key, max));
    }

    template <class T>
    T required_number(const toml::table& table, std::string_view key, std::string_view where,
                      uint32_t max) const {
        const toml::node* node = table.get(key);
        if (!node) fail(std::string(where) + " needs '" + std::string(key) + "'");
        return static_cast<T>(number(*node, key, max));
    }

    const toml::table& table_of(const toml::node& node, std::string_view name) const {
        const toml::table* table = node.as_table();
        if (!table) fail(std::string(name) + " must be a table");
        return *table;
    }

    // { "43" = 0x00, ... }: register numbers in hexadecimal, byte values.
    std::map<uint8_t, uint8_t> registers(const toml::node& node, std::string_view where) const {
        std::map<uint8_t, uint8_t> out;
        for (const auto& [key, value] : table_of(node, std::string(where) + ".registers")) {
            const std::string_view text = key.str();
            unsigned reg = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), reg, 16);
            // In base 16 from_chars takes no 0x prefix: "0x43" stops at the x, so the end test
            // refuses it, as it does "4G". The range test catches "143".
            if (error != std::errc{} || end != text.data() + text.size() || text.empty() ||
                reg > 0xFF) {
                fail("register '" + std::string(text) + "' in " + std::string(where) +
                     " is not a hexadecimal number 00..FF");
            }
            // Keys that spell one number, such as "5" and "05", share an entry, and the one
            // visited last stands.
            out[static_cast<uint8_t>(reg)] = static_cast<uint8_t>(number(value, text, 0xFF));
        }
        return out;
    }

  private:
    std::string_view source_;
};

PciFunctionProfile read_function(const Reader& in, const toml::table& t) {
    in.only_keys(
        t, "[[pci]]",
        {"device", "function", "vendor_id", "device_id", "class_code", "revision", "header_type",
         "model", "registers", "smi_clears_bioswe", "write_enable", "decode"});
    PciFunctionProfile f;
    f.device = in.required_number<uint8_t>(t, "device", "[[pci]]", 31);
    in.optional_number(t, "function", f.function, 7);
    // 0xFFFF is left out because on PCI a read of that vendor ID means no function is present.
    f.vendor_id = in.required_number<uint16_t>(t, "vendor_id", "[[pci]]", 0xFFFE);
    f.device_id = in.required_number<uint16_t>(t, "device_id", "[[pci]]", 0xFFFF);
    f.class_code = in.required_number<uint32_t>(t, "class_code", "[[pci]]", 0xFFFFFF);
    in.optional_number(t, "revision", f.revision, 0xFF);
    in.optional_number(t, "header_type", f.header_type, 0xFF);
    if (const toml::node* model = t.get("model")) {
        // A node that is not a string gives no value, which leaves `known` false, so the
        // dereference below is reached only with a listed name.
        const auto name = model->value<std::string>();
        bool known = false;
        for (std::string_view m : bridge_models) known = known || (name && *name == m);
        if (!known) in.fail("unknown bridge model in [[pci]]");
        f.model = *name;
    }
    if (const toml::node* regs = t.get("registers")) f.registers = in.registers(*regs, "[[pci]]");
    if (const toml::node* smi = t.get("smi_clears_bioswe")) {
        if (!smi->is_boolean()) in.fail("smi_clears_bioswe must be true or false");
        f.smi_clears_bioswe = *smi->value<bool>();
    }
    if (const toml::node* node = t.get("write_enable")) {
        const toml::table& we = in.table_of(*node, "write_enable");
        in.only_keys(we, "write_enable", {"register", "mask"});
        // Both keys are required, so a profile cannot replace the register while keeping the
        // default mask, or the reverse.
        f.write_enable_register = in.required_number<uint8_t>(we, "register", "write_enable", 0xFF);
        f.write_enable_mask = in.required_number<uint8_t>(we, "mask", "write_enable", 0xFF);
    }
    if (const toml::node* node = t.get("decode")) {
        const toml::table& d = in.table_of(*node, "decode");
        in.only_keys(d, "decode", {"extended_bios", "lower_bios"});
        in.optional_number(d, "extended_bios", f.extended_bios_decode, 0xFF);
        in.optional_number(d, "lower_bios", f.lower_bios_decode, 0xFF);
    }
    return f;
}

void read_chipset_table(const Reader& in, const toml::table& t, ChipsetProfile& out) {
    in.only_keys(t, "[chipset]", {"pci_host", "super_io", "port22"});
    if (const toml::node* host = t.get("pci_host")) {
        if (!host->is_boolean()) in.fail("pci_host must be true or false");
        out.pci_host = *host->value<bool>();
    }
    if (const toml::node* node = t.get("super_io")) {
        const toml::table& sio = in.table_of(*node, "[chipset.super_io]");
        in.only_keys(sio, "[chipset.super_io]", {"registers"});
        // The table's presence alone creates the register file: an empty [chipset.super_io] yields
        // one with an empty register map, while without the table the optional stays as it was.
        out.super_io.emplace();
        if (const toml::node* regs = sio.get("registers")) {
            out.super_io->registers = in.registers(*regs, "[chipset.super_io]");
        }
    }
    if (const toml::node* node = t.get("port22")) {
        const toml::table& p22 = in.table_of(*node, "[chipset.port22]");
        in.only_keys(p22, "[chipset.port22]", {"registers", "write_protect"});
        out.port22.emplace();
        if (const toml::node* regs = p22.get("registers")) {
            out.port22->registers = in.registers(*regs, "[chipset.port22]");
        }
        if (const toml::node* wp = p22.get("write_protect")) {
            const toml::table& w = in.table_of(*wp, "write_protect");
            in.only_keys(w, "write_protect", {"index", "mask"});
            out.port22_protect_index =
                in.required_number<uint8_t>(w, "index", "write_protect", 0xFF);
            out.port22_protect_mask = in.required_number<uint8_t>(w, "mask", "write_protect", 0xFF);
        }
    }
}

// Each entry is compared with the ones before it, so a pair is looked at once. Functions 0 and 1
// of device 7 may coexist; a second device 7 function 0 is refused.
void check_functions(const Reader& in, const std::vector<PciFunctionProfile>& functions) {
    unsigned models = 0;
    for (size_t i = 0; i < functions.size(); ++i) {
        const PciFunctionProfile& f = functions[i];
        if (!f.model.empty()) ++models;
        for (size_t j = 0; j < i; ++j) {
            if (functions[j].device == f.device && functions[j].function == f.function) {
                in.fail("two [[pci]] entries at device " + std::to_string(f.device) + " function " +
                        std::to_string(f.function));
            }
        }
    }
    // One bridge decodes the ROM; a second model would leave it unclear which.
    if (models > 1) in.fail("more than one [[pci]] entry names a bridge model");
}

}  // namespace

// Entries are appended to out.functions, so those already there stay and take part in the
// duplicate and model checks. If a later entry fails, the ones read before it remain in `out`.
void parse_pci_section(const toml::node& section, ChipsetProfile& out,
                       std::string_view source_name) {
    const Reader in(source_name);
    const toml::array* entries = section.as_array();
    if (!entries) in.fail("pci must be an array of tables ([[pci]])");
    for (const toml::node& entry : *entries) {
        out.functions.push_back(read_function(in, in.table_of(entry, "[[pci]]")));
    }
    check_functions(in, out.functions);
}

// Fields of `out` whose keys are absent keep their values, and out.functions is not touched, so
// the two sections can be parsed in either order.
void parse_chipset_section(const toml::node& section, ChipsetProfile& out,
                           std::string_view source_name) {
    const Reader in(source_name);
    read_chipset_table(in, in.table_of(section, "[chipset]"), out);
}

}  // namespace sim
