#!/usr/bin/env bash
# Every machine-readable output of kovsim, kovimg and kovcut, over a set of runs
# (boards, both paths, faults and every way a run ends), validated against
# its schema in schemas/ by Debian's python3-jsonschema; and the SHA-256 that
# each output gives of its files, against the files themselves.
# Usage: outputs_test.sh PYTHON SOURCE_DIR KOVSIM KOVIMG KOVCUT [KOVROM.COM]
set -euo pipefail
python=$1 source_dir=$2 kovsim=$3 kovimg=$4 kovcut=$5 com=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$python" -c 'import jsonschema' 2>/dev/null ||
    fail "$python has no jsonschema module: install python3-jsonschema (scripts/deps.sh does)"

cd "$work"
mkdir drive flash empty-boards
sha() { sha256sum "$1" | cut -d' ' -f1; }
json_value() { # FILE KEY: a top-level value as JSON
    "$python" -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))' "$1" "$2"
}

# The images: 256 KiB ones for the default and service boards (the board's
# flash for the MAC warning holds a record, the images of one update one
# and not the other), 512 KiB for the firmware hub.
"$kovimg" make drive/NEW.ROM --random 1
"$kovimg" make drive/HUB.ROM --size 512K --random 2
"$kovimg" make MAC.ROM --class 0x38 --mac 001122334455 --boot-block 16K --checksum-at 0x100
"$kovimg" make drive/MAC2.ROM --class 0x38 --mac 00AABBCCDDEE --boot-block 16K --checksum-at 0x100 \
    --random 4 --rup B2 --c7s --hts --identity KB7X --version 105
"$kovimg" make drive/NOMAC.ROM --class 0x38 --boot-block 16K --checksum-at 0x100 --random 3
# Two programs for the ends the utility never comes to: cli; hlt, a halt
# that nothing can wake; and a reset pulse (FEh to port 64h) before any
# update, polling port 61h while the keyboard controller carries it out.
printf '\xfa\xf4' >drive/HALT.COM
printf '\xb0\xfe\xe6\x64\xe4\x61\xeb\xfc' >drive/RESET.COM
cat >tiny.toml <<'TOML'
name = "tiny"
description = "a watchdog of a few steps"
[watchdog]
steps = 20
TOML

# Runs kovsim on the drive with a report, and checks its exit status, how
# the run ended and the SHA-256 of the image the tail names and of the board
# profile: that of PROFILE.
# run NAME STATUS END PROFILE KOVSIM_ARGUMENT...
run() {
    local name=$1 status=$2 end=$3 profile=$4
    shift 4
    local words=("${@}") image=""
    for ((i = 0; i < ${#words[@]}; i++)); do
        [ "${words[i]}" = "--" ] && { image=${words[i + 1]:-}; break; }
    done
    local want_image=null got=0
    [ -n "$image" ] && [ -f "drive/$image" ] && want_image="\"$(sha "drive/$image")\""
    "$kovsim" --drive drive --report "$name.json" "$@" >/dev/null 2>"$name.err" || got=$?
    [ "$got" -eq "$status" ] || fail "$name: kovsim exited $got, not $status: $(cat "$name.err")"
    [ "$(json_value "$name.json" end)" = "\"$end\"" ] ||
        fail "$name: the run ended $(json_value "$name.json" end), not $end"
    [ "$(json_value "$name.json" image_sha256)" = "$want_image" ] ||
        fail "$name: image_sha256 $(json_value "$name.json" image_sha256), the file's is $want_image"
    [ "$(json_value "$name.json" board_profile_sha256)" = "\"$(sha "$profile")\"" ] ||
        fail "$name: board_profile_sha256 is not that of $profile"
    outputs+=("kovsim-report:$name.json")
}

# name|exit status|end|the flash at power-on (none: the board's own)|kovsim
# options|the utility's words. Options and words split on blanks.
while IFS='|' read -r name status end start options words; do
    [ -n "$name" ] || continue
    [ -z "$start" ] || cp "$start" "flash/$name.bin"
    board=$(sed -n 's/.*--board \([^ ]*\).*/\1/p' <<<"$options")
    case $board in
        '') profile=$source_dir/boards/default.toml ;;
        *.toml) profile=$board ;;
        *) profile=$source_dir/boards/$board.toml ;;
    esac
    # shellcheck disable=SC2086  # the table's words are split on purpose
    run "$name" "$status" "$end" "$profile" --flash "flash/$name.bin" $options -- $words
done <<'ROWS'

direct_update|0|exit|||NEW.ROM /-B
direct_clear_and_reset|0|reset|||NEW.ROM /C /R
direct_power_loss|7|power-loss||--fault power-loss@3000000|NEW.ROM
direct_read_fails|0|exit||--fault file-read@2|NEW.ROM
direct_save|0|exit|||SAVED.ROM /S
direct_identify|0|exit|||/I
direct_lists|0|exit||--board piix4|/L
usage_screen|0|exit|||NEW.ROM /C/R
chipset_refused|0|exit||--board piix3|NEW.ROM
ctrl_c|0|exit||--keys \x03|NEW.ROM
watchdog|3|watchdog||--board tiny.toml|NEW.ROM
hub_update|0|exit||--board ich5_sst49lf004a|HUB.ROM /-B
part_without_layout|0|exit||--board via686_mbm29f400|NEW.ROM /-B
service_update|0|exit||--board via686_service_area_256k|NEW.ROM /-B /-N
service_carries_mac|0|exit|MAC.ROM|--board via686_service_class38_256k|MAC2.ROM
service_mac_warning_esc|0|exit|MAC.ROM|--board via686_service_class38_256k --keys \x1b|NOMAC.ROM
service_mac_warning_no_key|4|no-key|MAC.ROM|--board via686_service_class38_256k|NOMAC.ROM
service_reset_lost|0|exit||--board via686_service_register_256k --fault kbc-stuck|NEW.ROM /C /R
halt_fault|5|fault||--com drive/HALT.COM|
reset_before_update|0|reset||--com drive/RESET.COM|
ROWS

# The built-in default board, with no profile folder to find it in: the
# bytes it is made from are those of boards/default.toml.
KOVROM_BOARDS=empty-boards run builtin_default 0 exit "$source_dir/boards/default.toml" -- NEW.ROM
# A run a person cut: SIGTERM during an update paced to the board's own
# speed (about six simulated seconds) is a power cut at that cycle, exit 8.
# SIGTERM goes once the program has written to the screen: a signal that
# comes before the run has begun (a loaded machine can take a second to get
# there) ends kovsim by that signal, with nothing to cut.
cat >term_kovsim <<SH
#!/usr/bin/env bash
"$kovsim" "\$@" >"$work/term_screen" &
pid=\$!
for _ in \$(seq 600); do
    [ -s "$work/term_screen" ] && break
    sleep 0.05
done
sleep 0.5
kill -TERM "\$pid"
wait "\$pid"
SH
chmod +x term_kovsim
kovsim_itself=$kovsim
kovsim=$work/term_kovsim
run user_cut 8 power-loss "$source_dir/boards/default.toml" --realtime 1 -- NEW.ROM
kovsim=$kovsim_itself
[ "$(json_value user_cut.json interrupted_by)" = '"SIGTERM"' ] || fail "user_cut: interrupted_by"
# The shipped program on the emulated 386, when this build makes it.
[ -z "$com" ] || run com_update 0 exit "$source_dir/boards/default.toml" --com "$com" -- NEW.ROM /-B

# kovimg inspect --json: images with no record, with every record, of 512 KiB.
for image in drive/NEW.ROM drive/MAC2.ROM drive/HUB.ROM MAC.ROM; do
    name=inspect_$(basename "$image" .ROM)
    "$kovimg" inspect "$image" --boot-block 16K --json >"$name.json" || fail "kovimg inspect $image"
    [ "$(json_value "$name.json" sha256)" = "\"$(sha "$image")\"" ] || fail "$name: sha256"
    outputs+=("kovimg-image:$name.json")
done

# kovimg diff --json of HUB.ROM and a copy with bytes changed at the offsets
# below: units 10h and 11h (the rest), 7Eh (NVRAM, 4K below a 4K boot
# block) and 7Fh (the boot block).
cp drive/HUB.ROM CHANGED.ROM
for offset in 0x10000 0x11FFF 0x7E800 0x7F000; do
    printf '\x5a' | cmp -s - <(dd if=CHANGED.ROM bs=1 skip=$((offset)) count=1 status=none) &&
        fail "the byte at $offset is already 5Ah"
    printf '\x5a' | dd of=CHANGED.ROM bs=1 seek=$((offset)) conv=notrunc status=none
done
diff_json() { # NAME WANT_STATUS A B OPTIONS...
    local name=$1 want=$2 got=0
    shift 2
    "$kovimg" diff "$@" --json >"$name.json" || got=$?
    [ "$got" -eq "$want" ] || fail "kovimg diff $* --json exited $got, not $want"
    outputs+=("kovimg-diff:$name.json")
}
diff_json diff_changed 1 drive/HUB.ROM CHANGED.ROM --boot-block 4K --nvram 4K
diff_json diff_same 0 drive/HUB.ROM drive/HUB.ROM
"$python" - diff_changed.json "$(sha drive/HUB.ROM)" "$(sha CHANGED.ROM)" <<'PY'
import json, sys
got = json.load(open(sys.argv[1]))
want_ranges = [
    {"first": 0x10000, "last": 0x11FFF, "first_address": "FFF90000", "last_address": "FFF91FFF",
     "units": 2, "region": "rest"},
    {"first": 0x7E000, "last": 0x7EFFF, "first_address": "FFFFE000", "last_address": "FFFFEFFF",
     "units": 1, "region": "nvram"},
    {"first": 0x7F000, "last": 0x7FFFF, "first_address": "FFFFF000", "last_address": "FFFFFFFF",
     "units": 1, "region": "boot-block"},
]
want = {"size": 0x80000, "boot_block_size": 0x1000, "nvram_size": 0x1000, "same": False,
        "units": 128, "differing_units": 4, "ranges": want_ranges,
        "a": {"file": "drive/HUB.ROM", "sha256": sys.argv[2]},
        "b": {"file": "CHANGED.ROM", "sha256": sys.argv[3]}}
wrong = [f"{key}: {got.get(key)!r}, not {value!r}" for key, value in want.items() if got.get(key) != value]
if wrong:
    sys.exit("FAIL: kovimg diff --json: " + "; ".join(wrong))
PY

# kovcut --json: campaigns that keep the boot block and that do not (its
# violations with their replay lines), on a given image and flash, of the
# MAC code update (the record's states), and a merge of three shards; and
# the SHA-256 each names of the profile, the image and the flash.
"$kovimg" make MACTOP.ROM --random 11 --mac 00:11:22:33:44:55 --mac-at F600
# name|exit status|profile|image (none: drawn from the seed)|flash|kovcut options
while IFS='|' read -r name status profile image flash options; do
    [ -n "$name" ] || continue
    got=0
    # shellcheck disable=SC2086  # the table's words are split on purpose
    "$kovcut" --cuts 2 --jobs 4 --replay-dir "replay-$name" --json "$name.json" $options \
        >"$name.txt" 2>"$name.err" || got=$?
    [ "$got" -eq "$status" ] || fail "$name: kovcut exited $got, not $status: $(cat "$name.err")"
    [ "$(json_value "$name.json" exit_status)" = "$status" ] || fail "$name: exit_status"
    # A drawn image is on the drive of the replay files, which a campaign
    # writes when a cut violates.
    want_image='"unknown"'
    [ -z "$image" ] && [ -f "replay-$name/drive/BIOS.ROM" ] && image=replay-$name/drive/BIOS.ROM
    case $image in
        none) want_image=null ;;
        ?*) want_image=\"$(sha "$image")\" ;;
    esac
    want_flash=null
    [ -z "$flash" ] || want_flash=\"$(sha "$flash")\"
    "$python" - "$name" "$want_image" "$want_flash" "\"$(sha "$source_dir/boards/$profile.toml")\"" \
        <<'PY' || exit 1
import json, sys
name, image, flash, profile = sys.argv[1], *map(json.loads, sys.argv[2:])
m = json.load(open(name + ".json"))["manifest"]
for key, got, want in (("image_sha256", m["image_sha256"], image), ("flash_sha256", m["flash_sha256"], flash),
                       ("board.profile_sha256", m["board"]["profile_sha256"], profile)):
    if got != want and want != "unknown":
        sys.exit(f"FAIL: {name}: {key} is {got}, the file's {want}")
PY
    outputs+=("kovcut-results:$name.json")
done <<'ROWS'
cut_minus_b|0|default|||-- /-B
cut_violations|1|default|||--seed 10
cut_given_files|0|default|drive/NEW.ROM|MACTOP.ROM|--image drive/NEW.ROM --flash MACTOP.ROM -- /-B
cut_at_units|0|via686_service_area_256k|||--board via686_service_area_256k --at units -- /-B
cut_mac_update|1|via686_service_register_256k|none|MACTOP.ROM|--board via686_service_register_256k --flash MACTOP.ROM --seed 7 -- /M0A0B0C0D0E0F
ROWS
for i in 1 2 3; do
    "$kovcut" --cuts 2 --jobs 4 --shard "$i/3" --json "shard$i.json" -- /-B >/dev/null
done
"$kovcut" merge shard1.json shard2.json shard3.json --json cut_merged.json >/dev/null
outputs+=("kovcut-results:shard1.json" "kovcut-results:cut_merged.json")

# The preflight's documents are validated by its own test (tests/kovpreflight).
"$python" "$source_dir/tests/schemas/validate_outputs.py" "$source_dir/schemas" --skip kovpreflight \
    --cover kovsim-report:end --cover kovsim-report:end_kind --cover kovsim-report:reached \
    "${outputs[@]}"
