// kovimg: makes, inspects, compares and draws ROM images, so a user sees
// before flashing what the utility will find in an image.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "digest/sha256.h"
#include "flash_regions.h"
#include "image_diff.h"
#include "image_findings.h"
#include "image_make.h"
#include "image_map.h"
#include "json_outputs.h"
#include "rom_layout.h"
#include "tool_cli.h"
#include "tool_version.h"

namespace {

// Status 1 is kept for images that differ, so a script can tell that result from a failure.
constexpr int exit_ok = 0;
constexpr int exit_differ = 1;  // diff: the images differ
constexpr int exit_error = 2;

// Carries a message meant for the user. main catches it as a std::exception, together with the
// std::invalid_argument the image functions throw, prints it and returns exit_error.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An image is read only when its size can be that of a flash part: the size
// is looked at first, so a huge file is refused without reading it.
std::vector<uint8_t> read_file(const std::string& path) {
    // With an error_code, status does not throw for a path it cannot look up; the result then
    // fails the exists test below and gets this tool's own message.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        throw ToolError("'" + path + "' is a folder, not an image");
    // Has to come before the regular-file test, which a missing path would fail too, with a
    // misleading message.
    if (!std::filesystem::exists(status)) throw ToolError("cannot read '" + path + "'");
    if (!std::filesystem::is_regular_file(status))
        throw ToolError("'" + path + "' is not a regular file");
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw ToolError("cannot read '" + path + "'");
    if (size > kovimg::largest_flash_size) {
        std::ostringstream text;
        text << "'" << path << "' is 0x" << std::uppercase << std::hex << size
             << " bytes, more than the largest flash part (1M)";
        throw ToolError(text.str());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError("cannot read '" + path + "'");
    // The size is at most largest_flash_size here, which bounds the allocation and makes the cast
    // lossless.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank since its size was taken gives a short count, and one that grew still has
    // a byte to peek at. An empty file passes and comes back as an empty vector, which
    // inspect_image refuses later.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()) || in.peek() != EOF)
        throw ToolError("cannot read '" + path + "' (it changed while it was read)");
    return bytes;
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test because buffered bytes may reach the disk only now, and a full disk
    // would otherwise go unnoticed. A failed open is caught by the same test, since it leaves the
    // stream in a failed state.
    out.close();
    if (!out) throw ToolError("cannot write '" + path + "'");
}

// Holds the command line's values mostly as typed; make_recipe turns them into numbers and checks
// them. An empty string means the option was not given, so mac is optional instead: --mac "" is a
// valid request for a record with no code bytes. The seed is optional because 0 is a seed like the
// others. The values set here are the defaults the help texts quote.
struct MakeOptions {
    std::string out, size = "256K", size_code, firmware_class = "A", fill = "FF";
    std::optional<uint32_t> seed;
    std::string identity, version = "100", identity_at;
    std::optional<std::string> mac;
    std::string mac_at, mac_length;
    std::string rup;
    bool c7s = false, hts = false;
    bool checksum = false, bad_checksum = false;
    std::string checksum_at, boot_block = "64K";
};

// The sizes make writes: those of the flash parts the boards carry, each of
// which the utility's size check knows by its size code.
constexpr uint32_t image_sizes[] = {0x40000, 0x80000, 0x100000};

uint32_t image_size(const std::string& text) {
    // Numbers without K or M are hexadecimal, so --size 256 means 256h and is refused, while 256K
    // and 40000 both give 40000h.
    const uint32_t size = kovimg::parse_number(text);
    for (uint32_t known : image_sizes)
        if (size == known) return size;
    throw ToolError("--size " + text + ": an image is 256K, 512K or 1M, the size of a flash part");
}

// The boot block the checksum covers lies in the image's top 64 KiB, the
// firmware's segment F000; the checksum is summed from that segment's start.
uint32_t boot_block_size(const std::string& text, uint32_t image_size) {
    const uint32_t size = kovimg::parse_number(text);
    // Tested first so that the message fits the mistake: for a 256K image, 512K is reported as
    // larger than the image, while 128K fits the image but fails the 64K limit below.
    if (size > image_size)
        throw ToolError("--boot-block " + text + " is larger than the image (0x" +
                        kovimg::hex(image_size, 1) + " bytes)");
    if (size > kovimg::top_block_size)
        throw ToolError("--boot-block " + text +
                        ": the boot block checksum covers at most the top 64K");
    return size;
}

// Turns the options into an ImageRecipe, throwing on the first value that cannot be used. Only
// single values are checked here, such as number ranges and the sizes; whether the records fit
// together in the image is left to make_image.
kovimg::ImageRecipe make_recipe(const MakeOptions& o) {
    using kovimg::parse_byte;
    using kovimg::parse_number;
    kovimg::ImageRecipe recipe;
    recipe.size = image_size(o.size);
    // Needs the image size, so it follows it. The value is checked even when no checksum is going
    // to be written, so a wrong --boot-block is refused in either case.
    const uint32_t boot_block = boot_block_size(o.boot_block, recipe.size);
    if (!o.size_code.empty()) recipe.size_code = parse_byte(o.size_code);
    recipe.firmware_class = parse_byte(o.firmware_class);
    recipe.fill = parse_byte(o.fill);
    recipe.random_seed = o.seed;
    // Gives the fallback for an option that was not used. 10000h is the first value refused,
    // because the offset has to fit 16 bits. Both returns must have type uint16_t, or the lambda's
    // return type cannot be deduced.
    auto f000_offset = [](const std::string& text, uint16_t fallback) {
        if (text.empty()) return fallback;
        const uint32_t value = parse_number(text);
        if (value > 0xFFFF) throw std::invalid_argument("offset '" + text + "' is outside F000");
        return static_cast<uint16_t>(value);
    };
    // The version has a default and so is always set, but it reaches the recipe only along with an
    // identity.
    if (!o.identity.empty())
        recipe.identity = kovimg::IdentityRecipe{
            o.identity, o.version, f000_offset(o.identity_at, kovimg::default_identity_offset)};
    // Tests whether the option was given, not whether its text is empty. --mac-at and --mac-length
    // are read only in here, so without --mac they have no effect.
    if (o.mac) {
        kovimg::MacRecipe mac;
        mac.code = kovimg::parse_hex_bytes(*o.mac);
        mac.offset = f000_offset(o.mac_at, kovimg::default_mac_offset);
        if (!o.mac_length.empty()) mac.length = parse_byte(o.mac_length);
        recipe.mac = mac;
    }
    if (!o.rup.empty()) {
        // Hexadecimal like the other numbers: B2 is port 00B2h. The range is checked before the
        // cast, which would otherwise drop the upper bits silently.
        const uint32_t port = parse_number(o.rup);
        if (port > 0xFFFF) throw std::invalid_argument("port '" + o.rup + "' is no 16-bit port");
        recipe.rup_port = static_cast<uint16_t>(port);
    }
    recipe.c7s = o.c7s;
    recipe.hts = o.hts;
    // Firmware of the checksum class carries the checksum: an image of that
    // class gets one that holds unless the command line asks for a bad one.
    if (o.checksum || o.bad_checksum || !o.checksum_at.empty() ||
        recipe.firmware_class == kovimg::checksum_class) {
        // --checksum-at alone is enough to get here, and it combines with --bad-checksum to place
        // a tag whose field does not hold. Without it tag_offset stays empty and the field goes to
        // FF50.
        kovimg::ChecksumRecipe checksum;
        // The fallback of 0 is never used, as the text is not empty here.
        if (!o.checksum_at.empty()) checksum.tag_offset = f000_offset(o.checksum_at, 0);
        checksum.boot_block_size = boot_block;
        checksum.wrong = o.bad_checksum;
        recipe.checksum = checksum;
    }
    return recipe;
}

kovimg::RegionSizes region_sizes(const std::string& boot_block, const std::string& nvram) {
    // Filled by position, so the boot block must come first; both members have the same type and a
    // swap would still compile.
    return {kovimg::parse_number(boot_block), kovimg::parse_number(nvram)};
}

// A file's name and SHA-256, as a JSON output names the files it is about.
nlohmann::json file_json(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The hash is taken from the bytes already in memory, so it names the very contents the report
    // is about even if the file changes afterwards.
    return {{"file", path}, {"sha256", kovtools::sha256_hex(bytes)}};
}

// Compares two image files and prints the result as text or JSON. The exit status comes from the
// ranges found and does not depend on the output form.
int diff(const std::string& a_path, const std::string& b_path, kovimg::RegionSizes sizes,
         bool json) {
    const std::vector<uint8_t> a = read_file(a_path), b = read_file(b_path);
    // diff_images expects two images of one size, so unequal ones are refused as an error (status
    // 2), not reported as a difference (status 1). The casts in the message lose nothing, because
    // read_file limits the size.
    if (a.size() != b.size())
        throw ToolError(
            "the images differ in size: " + kovimg::hex(static_cast<uint32_t>(a.size()), 8) +
            "H and " + kovimg::hex(static_cast<uint32_t>(b.size()), 8) + "H");
    const kovimg::ImageDiff found = kovimg::diff_images(a, b, sizes);
    if (json) {
        // The tool's own keys are added to the object diff_json made. nlohmann::json keeps its
        // keys sorted, so the order of these lines does not show in the output.
        nlohmann::json j = kovimg::diff_json(found);
        j["schema"] = kovtools::kovimg_diff_schema;
        j["tool"] = kovtools::tool_json("kovimg");
        j["a"] = file_json(a_path, a);
        j["b"] = file_json(b_path, b);
        std::cout << j.dump(2) << "\n";
    } else {
        std::cout << kovimg::diff_text(found);
    }
    return found.ranges.empty() ? exit_ok : exit_differ;
}

// The first word names the subcommand: one that is missing or unknown is
// refused with the names of the real ones. Words starting with '-' are left
// to the parse (--help, --version and the refusal of other options).
std::optional<std::string> subcommand_refusal(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> names;
    // The filter that accepts every subcommand is needed: without one, CLI11 returns only those
    // already parsed, and this runs before the parse.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    std::string list;
    // The separator goes before each name but the first, with "or" before the last: make, inspect,
    // diff or map.
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    // Must stay ahead of the read of argv[1], which is no word when there are no arguments.
    if (argc < 2) return "A subcommand is required: " + list;
    const std::string word = argv[1];
    if (word.starts_with('-')) return std::nullopt;
    for (const std::string& name : names)
        if (word == name) return std::nullopt;
    return "unknown subcommand '" + word + "': give " + list;
}

}  // namespace

// Declares the options, checks the first word, parses, then runs the one subcommand chosen. CLI11
// writes into the variables bound here only during the parse, so their values are not looked at
// before it. Number texts are converted inside the try block, where a bad one becomes a one-line
// message and status 2.
int main(int argc, char** argv) {
    CLI::App app{"Makes, inspects, compares and draws ROM images for KOVROM."};
    app.set_version_flag("--version", kovtools::version_text("kovimg"),
                         "show the versions of kovimg and of the utility and exit");
    // Exactly one subcommand per call, which is why the tests after the parse can each return
    // without looking at the others.
    app.require_subcommand(1);
    app.footer(
        "Numbers are hexadecimal (0x optional) unless they end in K or M (256K, 1M). Offsets of\n"
        "records are offsets in segment F000, the image's top 64 KiB.\n"
        "Exit status: 0 done (diff: the same), 1 diff: the images differ, 2 an error.");

    MakeOptions make;
    CLI::App* make_cmd =
        app.add_subcommand("make", "write a ROM image with the records the utility reads");
    make_cmd->add_option("out", make.out, "the image file to write")
        ->required()
        ->option_text("OUT");
    // Bound as text, so that image_size can read the K and M endings and name the allowed sizes in
    // its refusal.
    make_cmd->add_option("--size", make.size, "image size: 256K, 512K or 1M (default 256K)")
        ->option_text("SIZE");
    make_cmd
        ->add_option("--size-code", make.size_code,
                     "the size code at F479 (default: that of the size)")
        ->option_text("BYTE");
    make_cmd
        ->add_option("--class", make.firmware_class,
                     "the firmware class at F409: a character or a hex byte (default A; 8 or "
                     "0x38 carries the boot block checksum, made to hold unless --bad-checksum)")
        ->option_text("BYTE");
    CLI::Option* fill_option =
        make_cmd->add_option("--fill", make.fill, "filler byte (default FF)")->option_text("BYTE");
    // The exclusion applies to --fill as typed by the user; its default of FF does not clash with
    // --random.
    make_cmd->add_option("--random", make.seed, "seeded random contents instead of the filler")
        ->option_text("SEED")
        ->excludes(fill_option);
    CLI::Option* identity_option =
        make_cmd
            ->add_option("--identity", make.identity, "a _TG_ identity block with these four bytes")
            ->option_text("ABCD");
    // Belongs to make alone: after the word make it takes three digits, while kovimg --version
    // prints the tool's versions. It needs --identity because the digits are part of that block.
    make_cmd->add_option("--version", make.version, "its three version digits (default 100)")
        ->option_text("DDD")
        ->needs(identity_option);
    make_cmd
        ->add_option("--identity-at", make.identity_at,
                     "F000 offset of the _TG_ tag, a multiple of 4 (default F100)")
        ->option_text("OFFSET");
    // Bound to an optional string, so an empty argument still counts as given.
    make_cmd
        ->add_option("--mac", make.mac,
                     "a $MA record with these code bytes in hex (00:11:22:33:44:55 or "
                     "001122334455; \"\" for a record with no code bytes)")
        ->option_text("HEX");
    make_cmd
        ->add_option("--mac-at", make.mac_at, "F000 offset of the $MA record, even (default F600)")
        ->option_text("OFFSET");
    make_cmd
        ->add_option("--mac-length", make.mac_length,
                     "the record's length byte (default: code bytes + 4)")
        ->option_text("BYTE");
    make_cmd
        ->add_option("--rup", make.rup,
                     "the service signature $RUP at F500 with this port (e.g. B2)")
        ->option_text("PORT");
    make_cmd->add_flag("--c7s", make.c7s, "the signature $C7S at F510");
    make_cmd->add_flag("--hts", make.hts,
                       "the signature $HTS at F520 with a 13-byte parameter area");
    CLI::Option* checksum_option =
        make_cmd->add_flag("--checksum", make.checksum,
                           "a correct boot block checksum (field at FF50 unless --checksum-at)");
    // Excludes --checksum because the two ask for opposite contents of the same field. It needs no
    // other option to get a checksum record written.
    make_cmd->add_flag("--bad-checksum", make.bad_checksum, "a checksum field that does not hold")
        ->excludes(checksum_option);
    make_cmd
        ->add_option("--checksum-at", make.checksum_at,
                     "F000 offset of the $BCS tag, a multiple of 4; the field follows it")
        ->option_text("OFFSET");
    make_cmd
        ->add_option("--boot-block", make.boot_block,
                     "the boot block size the checksum covers, at most 64K (default 64K)")
        ->option_text("SIZE");

    // CLI11 keeps references to these variables until the parse, so they are locals of main and
    // not of an inner block. The same goes for those of diff and map below.
    std::string inspect_file, inspect_boot_block = "64K";
    bool inspect_json = false;
    CLI::App* inspect_cmd =
        app.add_subcommand("inspect", "show what the utility will find in an image");
    inspect_cmd->add_option("file", inspect_file, "the image")->required()->option_text("FILE");
    inspect_cmd
        ->add_option("--boot-block", inspect_boot_block,
                     "boot block size for the checksum (default 64K)")
        ->option_text("SIZE");
    inspect_cmd->add_flag("--json", inspect_json, "write JSON instead of text");

    // With both sizes at 0, the boot block and NVRAM have no bytes and every unit is reported as
    // part of the rest. inspect starts from 64K instead, because its size sets what the checksum
    // covers.
    std::string diff_a, diff_b, diff_boot_block = "0", diff_nvram = "0";
    CLI::App* diff_cmd =
        app.add_subcommand("diff", "list the 4 KiB units in which two images differ");
    diff_cmd->add_option("a", diff_a, "first image")->required()->option_text("A");
    diff_cmd->add_option("b", diff_b, "second image")->required()->option_text("B");
    diff_cmd
        ->add_option("--boot-block", diff_boot_block,
                     "boot block size, the top of the image (default 0)")
        ->option_text("SIZE");
    diff_cmd
        ->add_option("--nvram", diff_nvram, "NVRAM size, right below the boot block (default 0)")
        ->option_text("SIZE");
    bool diff_json = false;
    diff_cmd->add_flag("--json", diff_json, "write JSON instead of text");

    std::string map_file, map_svg, map_boot_block = "0", map_nvram = "0";
    CLI::App* map_cmd = app.add_subcommand("map", "draw an image's 4 KiB units as an SVG picture");
    map_cmd->add_option("file", map_file, "the image")->required()->option_text("FILE");
    map_cmd->add_option("--svg", map_svg, "the SVG file to write")->required()->option_text("OUT");
    map_cmd
        ->add_option("--boot-block", map_boot_block,
                     "boot block size, the top of the image (default 0)")
        ->option_text("SIZE");
    map_cmd->add_option("--nvram", map_nvram, "NVRAM size, right below the boot block (default 0)")
        ->option_text("SIZE");

    // Runs before the parse so that a mistyped subcommand is answered with the list of real ones.
    if (const auto refusal = subcommand_refusal(app, argc, argv)) {
        std::cerr << "kovimg: " << *refusal << " (kovimg --help lists the options)\n";
        return exit_error;
    }
    // A value here means the call ends now with that status; without one the options are filled in
    // and the work can start.
    if (const auto status = kovtools::parse_command_line(app, argc, argv, "kovimg")) return *status;
    try {
        if (*make_cmd) {
            // The image is complete in memory before write_file opens and truncates the output, so
            // a refused recipe leaves an existing file as it was.
            const std::vector<uint8_t> image = kovimg::make_image(make_recipe(make));
            write_file(make.out,
                       std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
            return exit_ok;
        }
        if (*inspect_cmd) {
            const std::vector<uint8_t> image = read_file(inspect_file);
            const kovimg::Inspection found =
                kovimg::inspect_image(image, kovimg::parse_number(inspect_boot_block));
            if (inspect_json) {
                nlohmann::json j = kovimg::inspection_json(found);
                j["schema"] = kovtools::kovimg_inspect_schema;
                j["tool"] = kovtools::tool_json("kovimg");
                // Merges file and sha256 into the top level, since there is one image; diff puts
                // the same pair under "a" and "b".
                j.update(file_json(inspect_file, image));
                std::cout << j.dump(2) << "\n";
            } else
                std::cout << kovimg::inspection_text(found);
            return exit_ok;
        }
        if (*diff_cmd)
            return diff(diff_a, diff_b, region_sizes(diff_boot_block, diff_nvram), diff_json);
        if (*map_cmd) {
            // The image is only needed while the map is built: FlashMap owns its strings, so the
            // temporary vector may go at the end of this statement.
            const kovimg::FlashMap map = kovimg::image_flash_map(
                read_file(map_file), region_sizes(map_boot_block, map_nvram));
            // The drawing is finished before the output file is opened, and the temporary string
            // lives until write_file returns, so the view passed to it stays valid.
            write_file(map_svg, kovimg::flash_map_svg(map));
            return exit_ok;
        }
    } catch (const std::exception& error) {
        // Each failure ends as one line on stderr, leaving stdout to the report.
        std::cerr << "kovimg: " << error.what() << "\n";
        return exit_error;
    }
    // Reached only if none of the subcommands was parsed, which counts as an error.
    return exit_error;
}
