/*
 * Settles which flash model a board carries by weighing the evidence in a fixed order. A --part
 * option decides alone; otherwise the ID trace is searched from its last line backwards for models
 * of the save file's size that could have given the word read. The rest of the trace then rules
 * out candidates, and the names on the screen break a remaining tie or, when the trace yields no
 * candidate, choose by themselves. Each choice carries a text saying what it rests on, and a case
 * that stays open ends in a PartError instead of a guess.
 */
#include "part_choice.h"

#include <algorithm>
#include <cctype>

#include "kovimg/rom_layout.h"

namespace kovprofile {

namespace {

std::string kib(uint32_t size) {
    return std::to_string(size / 1024) + " KiB";
}

// Splits text into upper-case runs of letters and digits, so that case and punctuation do not
// matter when names are compared: "SST 39SF020A" gives SST and 39SF020A.
std::vector<std::string> tokens_of(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    // The added space closes the last token; without it, a text that ends in a letter or digit
    // would lose its final word.
    for (char c : text + ' ') {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            token += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!token.empty()) {
            tokens.push_back(token);
            token.clear();
        }
    }
    return tokens;
}

bool has_digit(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The longest stretch two part numbers share that holds a digit.
unsigned shared_stretch(const std::string& a, const std::string& b) {
    unsigned best = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) {
            size_t n = 0;
            while (i + n < a.size() && j + n < b.size() && a[i + n] == b[j + n]) ++n;
            // Testing the full stretch from each pair of starts is enough: if it holds no digit,
            // no shorter piece from the same starts holds one. "29002L" and "A29002" share
            // "29002", which gives 5.
            if (n > best && has_digit(a.substr(i, n))) best = static_cast<unsigned>(n);
        }
    return best;
}

// JEDEC unlock pairs: the first unlock offset that goes with the second one
// a trace line shows (5555/2AAA, 555/2AA, 555/AAA, and AAA/555 of byte-mode
// x16 parts).
std::optional<uint16_t> first_unlock_for(uint16_t second) {
    switch (second) {
        case 0x2AAA:
            return 0x5555;
        case 0x02AA:
        case 0x0AAA:
            return 0x0555;
        case 0x0555:
            return 0x0AAA;
        default:
            return std::nullopt;
    }
}

// What the part's first two ID offsets read, as the trace shows a word.
std::vector<uint16_t> id_words(const sim::FlashModel& m) {
    // A part of the two special layouts can answer with either word. In the imt case the device
    // byte becomes the high byte, so a device of 1Fh also answers to 1F7Fh.
    std::vector<uint16_t> words{m.id_word()};
    if (m.id_layout == sim::IdLayout::eon) words.push_back(0x7F7F);
    if (m.id_layout == sim::IdLayout::imt)
        words.push_back(static_cast<uint16_t>(m.device << 8 | 0x7F));
    return words;
}

bool answers_word(const sim::FlashModel& m, uint16_t word) {
    const auto words = id_words(m);
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::vector<const sim::FlashModel*> models_of_size(uint32_t size) {
    std::vector<const sim::FlashModel*> models;
    for (const sim::FlashModel* m = sim::flash_models; m->name; ++m)
        if (m->size == size) models.push_back(m);
    return models;
}

std::string names_of(const std::vector<const sim::FlashModel*>& models) {
    std::string list;
    for (const sim::FlashModel* m : models) list += std::string(list.empty() ? "" : ", ") + m->name;
    return list;
}

// The printed names the screen showed for the part, "Unknow Flash" left out.
std::vector<std::string> printed_names(const ScreenFacts& screen) {
    std::vector<std::string> names;
    // Compared as tokens, so other spacing or case of the "Unknow Flash" text is left out too.
    if (screen.part_vendor && tokens_of(*screen.part_vendor) != tokens_of("Unknow Flash"))
        names.push_back(*screen.part_vendor);
    if (screen.service_part_name && !screen.service_part_name->empty())
        names.push_back(*screen.service_part_name);
    return names;
}

// Scores add up over the names, so a model that both printed names point to beats one that matches
// a single name.
unsigned score_all(const std::vector<std::string>& names, const sim::FlashModel& m) {
    unsigned score = 0;
    for (const std::string& name : names) score += name_score(name, m);
    return score;
}

// The models with the best score, none when no model scores at all.
std::vector<const sim::FlashModel*> best_named(const std::vector<std::string>& names,
                                               const std::vector<const sim::FlashModel*>& models) {
    unsigned best = 0;
    std::vector<const sim::FlashModel*> chosen;
    for (const sim::FlashModel* m : models) {
        const unsigned score = score_all(names, *m);
        // Ties stay in the list so that callers can see the choice is open. Scores of 5, 7 and 7
        // give two models: the first 7 clears the 5, the second joins it. A score of 0 is skipped,
        // which is why unmatched names give an empty list.
        if (score == 0 || score < best) continue;
        if (score > best) chosen.clear();
        best = score;
        chosen.push_back(m);
    }
    return chosen;
}

std::string quoted_names(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names)
        list += std::string(list.empty() ? "" : " and ") + "\"" + n + "\"";
    return list;
}

std::string id_text(const sim::FlashModel& m) {
    return "ID " + kovimg::hex(m.manufacturer, 2) + "/" + kovimg::hex(m.device, 2);
}

// Tries the text as a model name first and then as a printed name scored against the models of the
// save file's size. The two ways differ on size: a known model of another size is refused by name,
// while the scoring does not consider such models.
PartChoice from_option(const std::string& option, const SaveFile& save) {
    const uint32_t size = static_cast<uint32_t>(save.bytes.size());
    if (const sim::FlashModel* m = sim::find_flash_model(option)) {
        if (m->size != size)
            throw PartError("--part " + option + " has " + kib(m->size) + ", the save file " +
                            kib(size));
        return {learnt(m, "option --part"), {}};
    }
    const auto chosen = best_named({option}, models_of_size(size));
    // Both no match and a tie are refused, since a part the user asked for must not be picked by
    // table order.
    if (chosen.size() != 1)
        throw PartError("--part \"" + option + "\" names " +
                        (chosen.empty() ? "no part model of " + kib(size)
                                        : "several part models (" + names_of(chosen) + ")") +
                        " (kovsim --list-parts lists them)");
    return {learnt(chosen.front(), "option --part \"" + option + "\", the model it names best"),
            {}};
}

}  // namespace

bool takes_id_read(const sim::FlashModel& m, uint16_t offset) {
    switch (m.command_set) {
        case sim::CommandSet::firmware_hub:
        case sim::CommandSet::sst28:
            // A lone 90h write enters their ID mode, whatever came before it.
            return true;
        case sim::CommandSet::jedec:
        case sim::CommandSet::page_write:
            break;
    }
    // The firmware-hub read is that lone write, which a JEDEC part ignores.
    if (offset == 0) return false;
    const auto first = first_unlock_for(offset);
    const sim::CommandAddressing& a = m.addressing;
    // With an unknown unlock pair, or a model without a decode mask, there is nothing to hold
    // against the model, so it is taken to accept the read.
    if (!first || a.decode_mask == 0) return true;
    // Only address bits inside the mask count. With mask 7FFh and unlocks 555h/2AAh, a read at
    // 2AAAh implies 5555h first; the differences 5000h and 2800h lie outside the mask, so it is
    // accepted. With mask 7FFFh and unlocks 5555h/2AAAh, a read at 2AAh differs by 5000h in its
    // first unlock and is refused.
    return ((*first ^ a.unlock1) & a.decode_mask) == 0 &&
           ((offset ^ a.unlock2) & a.decode_mask) == 0;
}

bool answers_trace_line(const sim::FlashModel& m, const TraceLine& line) {
    return answers_word(m, line.word) && takes_id_read(m, line.offset);
}

// Adds up the part-number evidence and the plain words apart, as words count only beside a number.
// For a model whose tokens are A29002 and AMIC, "AMIC 29002L" scores 5 for the shared 29002 and 1
// for AMIC, so 6.
unsigned name_score(const std::string& printed, const sim::FlashModel& m) {
    std::vector<std::string> own = tokens_of(m.name);
    for (const std::string& t : tokens_of(m.description ? m.description : "")) own.push_back(t);
    unsigned number = 0, makers = 0;
    for (const std::string& token : tokens_of(printed)) {
        if (token.size() < 2 || token == "FLASH") continue;
        if (has_digit(token)) {
            unsigned best = 0;
            // Takes the best match among the model's tokens, so a number that stands in both its
            // name and its description counts once.
            for (const std::string& o : own) best = std::max(best, shared_stretch(token, o));
            // Shorter stretches, such as a bare "29F", are common to many part numbers and would
            // let unrelated models score.
            if (best >= 4) number += best;
        } else if (std::find(own.begin(), own.end(), token) != own.end()) {
            makers += 1;
        }
    }
    // A maker's word alone names no part.
    return number == 0 ? 0 : number + makers;
}

PartChoice choose_part(const ScreenFacts& screen, const SaveFile& save,
                       const std::optional<std::string>& option) {
    if (option) return from_option(*option, save);
    const uint32_t size = static_cast<uint32_t>(save.bytes.size());
    const std::vector<const sim::FlashModel*> fitting = models_of_size(size);
    const std::vector<std::string> names = printed_names(screen);
    PartChoice choice;

    // The last line of the trace that some model answers is the read that
    // found the part; a word that the array itself holds, or that no part
    // drove (FFFFh, 0000h), tells nothing unless no other line tells more.
    const TraceLine* found_by = nullptr;
    std::vector<const sim::FlashModel*> candidates;
    // The first model that answers a trace line but has another size than the save file. It is not
    // a candidate; it serves to explain the refusal further down.
    const sim::FlashModel* other_size = nullptr;
    // The first pass takes words that differ from the array's own, the second, run only if the
    // first found no candidate, those equal to it. FFFFh and 0000h are skipped in both.
    for (int pass = 0; pass < 2 && candidates.empty(); ++pass) {
        for (auto line = screen.trace.rbegin(); line != screen.trace.rend(); ++line) {
            const bool array_data = line->word == save.array_word;
            if (line->word == 0xFFFF || line->word == 0x0000 || array_data != (pass == 1)) continue;
            for (const sim::FlashModel* m = sim::flash_models; m->name; ++m) {
                if (!answers_trace_line(*m, *line)) continue;
                if (m->size == size)
                    candidates.push_back(m);
                else if (!other_size)
                    other_size = m;
            }
            if (!candidates.empty()) {
                // Set whenever candidates is filled, so the branches below that have candidates
                // may dereference it. It points into screen.trace, which outlives this call.
                found_by = &*line;
                if (array_data)
                    choice.notes.push_back("the ID word " + kovimg::hex(line->word, 4) +
                                           " is also what the flash's first two bytes hold: the "
                                           "part may not have answered that read at all");
                break;
            }
        }
    }

    // Before a part enters its ID mode every read gives its array: a read
    // that gave the array's own bytes and that a model would have taken, or
    // a first sight of the model's ID at a read it would not take, shows
    // another part (one that decodes other address bits, say). Never all.
    std::string ruled_out;
    if (candidates.size() > 1) {
        std::vector<const sim::FlashModel*> consistent;
        std::string others;
        for (const sim::FlashModel* m : candidates) {
            const TraceLine* against = nullptr;
            bool seen = false;
            // Runs in the order the reads were made, the reverse of the search above, because what
            // counts is whether a read came before the model's ID first showed.
            for (const TraceLine& line : screen.trace) {
                const bool its_id = answers_word(*m, line.word);
                const bool taken = takes_id_read(*m, line.offset);
                // Two things speak against a model before its ID is seen: array data from a read
                // that should have switched it to ID mode, and its ID from a read whose unlock
                // cycles it would not decode. Once the ID has shown, later lines are no longer
                // held against it.
                if (!seen &&
                    ((line.word == save.array_word && !its_id && taken) || (its_id && !taken))) {
                    against = &line;
                    break;
                }
                seen = seen || its_id;
            }
            if (!against)
                consistent.push_back(m);
            else
                others += "; not " + std::string(m->name) + ", which the read \"" + against->text +
                          "\" rules out";
        }
        // If every candidate is contradicted, the trace cannot separate them, so the list stays
        // whole and the names decide below.
        if (!consistent.empty() && consistent.size() < candidates.size()) {
            candidates = consistent;
            ruled_out = others;
        }
    }
    if (candidates.size() > 1) {
        const auto named = best_named(names, candidates);
        // Without names this list is empty, so a tie with nothing printed ends here as well.
        if (named.size() != 1)
            throw PartError("the ID trace line \"" + found_by->text + "\" fits " +
                            names_of(candidates) +
                            (names.empty() ? "" : " and the screen's name does not choose") +
                            ": give --part MODEL");
        choice.part = learnt(named.front(), "the ID trace line \"" + found_by->text + "\" (" +
                                                id_text(*named.front()) + ") and the name " +
                                                quoted_names(names) + ruled_out);
        return choice;
    }
    if (candidates.size() == 1) {
        const sim::FlashModel* m = candidates.front();
        choice.part =
            learnt(m, "the ID trace line \"" + found_by->text + "\" (" + id_text(*m) + ")" +
                          (names.empty() ? "" : ", printed " + quoted_names(names)) + ruled_out);
        // A mismatch between name and ID does not stop the choice; it becomes a note that the
        // profile can show as a doubt.
        if (!names.empty() && score_all(names, *m) == 0)
            choice.notes.push_back("the printed name " + quoted_names(names) +
                                   " shares nothing with the model's name: the ID word decides");
        return choice;
    }
    // Refuses only when there is no printed name to fall back on; with one, the search goes on
    // among the models of the right size.
    if (other_size && names.empty())
        throw PartError("the ID trace names " + std::string(other_size->name) + " of " +
                        kib(other_size->size) + ", but the save file holds " + kib(size) +
                        ": it is no save of this flash");
    // Reached without any candidate from the trace. The name is scored against models of the save
    // file's size only, and the result always carries a note asking for a check.
    const auto named = best_named(names, fitting);
    if (named.size() == 1) {
        choice.part = learnt(named.front(), "the printed name " + quoted_names(names) +
                                                " (no line of the ID trace names a part)");
        choice.notes.push_back(
            "the part was chosen by its printed name alone: check it against "
            "kovsim --list-parts, or give --part");
        return choice;
    }
    if (named.size() > 1)
        throw PartError("the printed name " + quoted_names(names) + " fits " + names_of(named) +
                        ": give --part MODEL");
    throw PartError(
        "the flash part is not known: give the /I output (its ID trace), the part's line of "
        "the screen, or --part MODEL");
}

}  // namespace kovprofile
