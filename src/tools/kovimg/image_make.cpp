/*
 * Builds a ROM image in memory from a recipe: the contents first, then the records in the top 64
 * KiB, then the checksum over the finished bytes. Each record goes through TopBlock::place, which
 * refuses one that leaves the block or touches bytes already claimed. A refused recipe throws
 * std::invalid_argument, so a caller gets a whole image or none.
 */
#include "image_make.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "rom_layout.h"

namespace kovimg {
namespace {

// The top 64 KiB with a note of which bytes a record has claimed, so two
// records never overwrite each other unnoticed.
class TopBlock {
  public:
    // Holds a view and not a copy: the image must outlive this object and must not be resized
    // meanwhile.
    explicit TopBlock(std::span<uint8_t> bytes) : bytes_(bytes), claimed_(bytes.size()) {}

    void place(uint32_t offset, std::span<const uint8_t> data, const std::string& what) {
        if (offset + data.size() > top_block_size)
            throw std::invalid_argument(what + " at F000:" + hex(offset, 4) +
                                        " runs past the end of the image");
        for (size_t i = 0; i < data.size(); ++i) {
            // An empty string means a free byte, so `what` must not be empty. Bytes are claimed
            // one at a time, so a throw can leave a record half written; make_image then drops the
            // whole image.
            if (claimed_[offset + i].size() != 0)
                throw std::invalid_argument(what + " at F000:" + hex(offset, 4) + " overlaps " +
                                            claimed_[offset + i]);
            claimed_[offset + i] = what;
            bytes_[offset + i] = data[i];
        }
    }
    void place(uint32_t offset, std::string_view text, const std::string& what) {
        place(offset, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), what);
    }
    std::span<uint8_t> bytes() { return bytes_; }

  private:
    std::span<uint8_t> bytes_;
    std::vector<std::string> claimed_;
};

void require_aligned(uint32_t offset, uint32_t step, const std::string& what) {
    if (offset % step != 0)
        throw std::invalid_argument(what + " at F000:" + hex(offset, 4) +
                                    " must lie at a multiple of " + std::to_string(step));
}

}  // namespace

std::vector<uint8_t> make_image(const ImageRecipe& recipe) {
    if (recipe.size == 0 || recipe.size % top_block_size != 0 || recipe.size > 0x1000000)
        throw std::invalid_argument("an image size must be a multiple of 64K up to 16M, not 0x" +
                                    hex(recipe.size, 1));
    std::vector<uint8_t> image(recipe.size, recipe.fill);
    // The C++ standard fixes the output of mt19937, so a seed gives the same contents on any
    // platform. The records below are written over them.
    if (recipe.random_seed) {
        std::mt19937 random(*recipe.random_seed);
        for (uint8_t& byte : image) byte = static_cast<uint8_t>(random());
    }
    TopBlock top{std::span<uint8_t>(image).subspan(recipe.size - top_block_size)};

    const std::optional<uint8_t> code =
        recipe.size_code ? recipe.size_code : size_code_for(recipe.size);
    if (!code)
        throw std::invalid_argument("no firmware size code stands for 0x" + hex(recipe.size, 1) +
                                    " bytes: give --size-code");
    top.place(size_code_offset, std::span<const uint8_t>(&*code, 1), "the size code");
    top.place(class_offset, std::span<const uint8_t>(&recipe.firmware_class, 1),
              "the firmware class");

    if (recipe.identity) {
        const IdentityRecipe& id = *recipe.identity;
        if (id.identity.size() != 4) throw std::invalid_argument("an identity is four bytes");
        if (id.version.size() != 3 || !std::all_of(id.version.begin(), id.version.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; }))
            throw std::invalid_argument("a version is three decimal digits, not '" + id.version +
                                        "'");
        // inspect_image searches the file in steps of 4, and the top block starts at a multiple of
        // 64 KiB, so a tag at F100 puts the identity at F104, where that search can meet it.
        require_aligned(id.offset, 4, "the identity block");
        top.place(id.offset, "_TG_" + id.identity + '\0' + id.version, "the identity block");
    }
    if (recipe.mac) {
        const MacRecipe& mac = *recipe.mac;
        // The length byte counts the four bytes in front of the code, and 251 + 4 = 255 is the
        // most it can hold. A length given in the recipe is stored as it is, even if it disagrees
        // with the code.
        if (mac.code.size() > 251) throw std::invalid_argument("a MAC code is at most 251 bytes");
        require_aligned(mac.offset, 2, "the MAC record");
        std::vector<uint8_t> record(4 + mac.code.size());
        record[0] = '$', record[1] = 'M', record[2] = 'A';
        record[3] = mac.length.value_or(static_cast<uint8_t>(mac.code.size() + 4));
        std::copy(mac.code.begin(), mac.code.end(), record.begin() + 4);
        top.place(mac.offset, record, "the MAC record");
    }
    if (recipe.rup_port) {
        // Low byte first, as inspect_image reads it: port 0x00B2 becomes B2 00.
        const uint8_t port[2] = {static_cast<uint8_t>(*recipe.rup_port),
                                 static_cast<uint8_t>(*recipe.rup_port >> 8)};
        top.place(default_rup_offset, "$RUP", "the $RUP signature");
        top.place(default_rup_offset + 4, port, "the $RUP port");
    }
    if (recipe.c7s) top.place(default_c7s_offset, "$C7S", "the $C7S signature");
    if (recipe.hts) {
        top.place(default_hts_offset, "$HTS", "the $HTS signature");
        top.place(default_hts_offset + 4, std::vector<uint8_t>(parameter_area_size, 0),
                  "the parameter area");
    }
    // Last: the checksum covers everything placed before it.
    if (recipe.checksum) {
        const ChecksumRecipe& checksum = *recipe.checksum;
        uint32_t field = default_checksum_field;
        if (checksum.tag_offset) {
            require_aligned(*checksum.tag_offset, 4, "the $BCS tag");
            if (*checksum.tag_offset >= last_signature_position)
                throw std::invalid_argument("a $BCS tag at F000:FFFC is not found by the firmware");
            top.place(*checksum.tag_offset, "$BCS", "the $BCS tag");
            field = *checksum.tag_offset + 4u;
        }
        // The field must lie within the summed bytes, or storing a value there could not change
        // the sum. With a size of 0x8000 the default field is refused, since 0xFF50 + 4 = 0xFF54
        // is beyond it.
        if (field + 4 > std::min<uint32_t>(checksum.boot_block_size, top_block_size))
            throw std::invalid_argument("the checksum field at F000:" + hex(field, 4) +
                                        " lies outside the boot block's first 0x" +
                                        hex(checksum.boot_block_size, 1) +
                                        " bytes, which the sum covers");
        // Zeroed first so that filler or random bytes in the field don't enter the sum that is
        // then stored there. Adding 1 gives a different value even at 0xFFFFFFFF, where it wraps
        // to 0.
        top.place(field, std::vector<uint8_t>(4, 0), "the checksum field");
        const uint32_t value = boot_block_sum(top.bytes(), checksum.boot_block_size);
        write_le32(top.bytes(), field, checksum.wrong ? value + 1 : value);
    }
    return image;
}

}  // namespace kovimg
