#!/usr/bin/env python3
"""The table of preflight cases: each row a board, an image and the
utility's options, with the verdict and the checks that give its reasons,
worked out from the board's profile and what the images hold (the kovimg
make options and the byte splices below say it), never from kovpreflight's
output. Every row also checks that the dry run left the flash a complete
update must leave: the image outside the kept ranges, with the board's MAC
record carried into it where the service path carries one, and the board's
own bytes inside them.

  preflight_cases.py KOVPREFLIGHT KOVIMG KOVSIM DEMO_DIR WORK_DIR [--com KOVROM.COM]

DEMO_DIR holds the build's BOARD.ROM (demo revision 1, identity KDMO 101) and
DEMO.ROM (revision 2, KDMO 102). With --com the rows run on the shipped
program on the emulated 386: those whose update the utility refuses or stops
(no campaign follows), the service path's (whose update is short), and one
direct update with /-B; a campaign of a few hundred cuts of a direct update
without /-B on the emulated processor takes minutes. Each row's document is
kept in WORK_DIR as
NAME.json for the schema's test. The first failing cut of a campaign is
replayed by its own line, with kovsim found on PATH, on the copies --keep kept.
"""
import hashlib
import json
import os
import pathlib
import subprocess
import sys

KiB = 1024
TOP = 1 << 32


def kovimg_make(kovimg, out, *args):
    subprocess.run([kovimg, "make", str(out), *args], check=True)


def splice_top(image, flash, size):
    """The image with the flash's top `size` bytes in place of its own."""
    return image[: len(image) - size] + flash[len(flash) - size:]


def patched(data, offsets):
    """`data` with each byte at `offsets` inverted."""
    out = bytearray(data)
    for o in offsets:
        out[o] ^= 0xFF
    return bytes(out)


def mac_record(data, code_offset):
    """The "$MA" record whose first byte lies `code_offset` into segment F000."""
    at = len(data) - 0x10000 + code_offset
    assert data[at:at + 3] == b"$MA", f"no record at F000:{code_offset:04X}"
    return at, data[at:at + data[at + 3]]


def kept(size, top_bytes):
    """The range of the top `top_bytes` of a flash of `size`, as addresses."""
    return [TOP - top_bytes, TOP - 1] if top_bytes else None


def expected_flash(board, image, kept_range, carried=None):
    """What a complete update leaves: the image, with the board's record over
    the image's (carried: (offset, board record bytes)), the board's bytes
    inside the kept range."""
    out = bytearray(image)
    if carried:
        at, record = carried
        out[at:at + len(record)] = record
    if kept_range:
        first = kept_range[0] - (TOP - len(board))
        out[first:] = board[first:]
    return bytes(out)


def refresh_checksum(data, boot_block_size, field_offset):
    """The boot block checksum of class 38h firmware after the utility changed
    the top 64 KiB: the field zeroed, then the complement of the sum of the
    block's first boot_block_size / 4 little-endian words."""
    out = bytearray(data)
    base = len(out) - 0x10000
    field = base + field_offset
    out[field:field + 4] = b"\0\0\0\0"
    total = sum(int.from_bytes(out[base + i:base + i + 4], "little") for i in range(0, boot_block_size, 4))
    out[field:field + 4] = ((-total) % (1 << 32)).to_bytes(4, "little")
    return bytes(out)


def main(argv):
    kovpreflight, kovimg, kovsim, demo, work = argv[1:6]
    com = argv[argv.index("--com") + 1] if "--com" in argv else None
    work = pathlib.Path(work)
    work.mkdir(parents=True, exist_ok=True)
    demo = pathlib.Path(demo)
    board_rom = (demo / "BOARD.ROM").read_bytes()
    demo_rom = (demo / "DEMO.ROM").read_bytes()
    files = {}

    def write(name, data):
        path = work / name
        path.write_bytes(data)
        files[name] = data
        return name

    def make(name, *args):
        kovimg_make(kovimg, work / name, *args)
        files[name] = (work / name).read_bytes()
        return name

    # The default board: VIA 686 with an SST39SF020 (256 KiB), no service; its
    # part's layout keeps the top 16 KiB as the boot block. The demo firmware's
    # identity block is at F000:E080, inside that boot block, so the two demo
    # revisions' boot blocks differ.
    write("BOARD.ROM", board_rom)
    write("DEMO.ROM", demo_rom)
    # Revision 1 with a byte changed in two units below the boot block: the
    # same boot block and identity as the board.
    write("SAME_BOOT.ROM", patched(board_rom, [0x1000, 0x20000]))
    make("OTHER_ID.ROM", "--random", "7", "--identity", "KXYZ", "--version", "200")
    make("WIDE.ROM", "--size", "512K", "--random", "6", "--identity", "KDMO", "--version", "102")

    # via686_service_class38_256k: the service path, class 38h firmware, the
    # service's boot block 16 KiB. The board's flash holds a MAC record at
    # F000:B000, below the boot block, and a checksum over the first 16 KiB of
    # the top 64 KiB with its field behind "$BCS" at F000:0100.
    rec = ["--class", "0x38", "--boot-block", "16K", "--checksum-at", "0x100", "--mac-at", "0xB000"]
    make("MACBOARD.ROM", *rec, "--mac", "001122334455", "--identity", "KB7X", "--version", "104")
    make("FFBOARD.ROM", *rec, "--mac", "FFFFFFFFFFFF", "--identity", "KB7X", "--version", "104")
    # Images: a new record, each image's top 16 KiB (identity block at F100)
    # made the board's, so that only what a row is about differs.
    make("mac_new.tmp", *rec, "--random", "4", "--mac", "00AABBCCDDEE")
    write("MACNEW.ROM", splice_top(files["mac_new.tmp"], files["MACBOARD.ROM"], 16 * KiB))
    make("mac_bad.tmp", *rec, "--random", "4", "--mac", "00AABBCCDDEE", "--bad-checksum")
    make("mac_none.tmp", "--class", "0x38", "--boot-block", "16K", "--checksum-at", "0x100", "--random", "3")
    write("NOMAC.ROM", splice_top(files["mac_none.tmp"], files["MACBOARD.ROM"], 16 * KiB))
    # Splicing the top 16 KiB leaves the sum over the first 16 KiB as made.
    write("BADSUM.ROM", splice_top(files["mac_bad.tmp"], files["MACBOARD.ROM"], 16 * KiB))

    # The default board with a MAC record of its own, and an image with
    # another: nothing carries it on the direct path.
    make("direct_board.tmp", "--random", "8", "--mac", "001122334455", "--mac-at", "0xB000")
    write("DIRBOARD.ROM", files["direct_board.tmp"])
    make("direct_image.tmp", "--random", "9", "--mac", "00AABBCCDDEE", "--mac-at", "0xB000")
    write("DIRIMAGE.ROM", splice_top(files["direct_image.tmp"], files["DIRBOARD.ROM"], 16 * KiB))

    # 512 KiB images for the firmware hubs.
    make("HUB.ROM", "--size", "512K", "--random", "2")

    # ich4_fwh_locked_down: an M50FW040 (512 KiB, 64 KiB blocks) whose top
    # block (7) the firmware left write-locked and locked down; its layout
    # keeps the top 64 KiB as the boot block. ich5 with --part: SST49LF040B
    # (512 KiB, the same layout) has no name the utility shows; EN29F040A is
    # a part no family of the utility takes.
    service38 = ["--board", "via686_service_class38_256k"]
    top16 = kept(256 * KiB, 16 * KiB)
    top64 = kept(512 * KiB, 64 * KiB)
    rows = [
        # name, board arguments, flash file, image, options, verdict, {check: status},
        # kept range, carried record (image offset of F000:B000) or None
        ("safe_with_minus_b", [], "BOARD.ROM", "SAME_BOOT.ROM", ["/-B", "/K"], "safe", {}, top16),
        ("risky_without_minus_b", [], "BOARD.ROM", "SAME_BOOT.ROM", ["/K"], "risky",
         {"boot-block": "warn", "exposure": "warn"}, None),
        ("new_boot_block_kept_out", [], "BOARD.ROM", "DEMO.ROM", ["/-B", "/K"], "risky",
         {"boot-block": "warn"}, top16),
        ("identity_mismatch_with_k", [], "BOARD.ROM", "OTHER_ID.ROM", ["/-B", "/K"], "will-fail",
         {"identity": "fail", "boot-block": "warn", "dry-run": "fail"}, top16),
        ("identity_mismatch_without_k", [], "BOARD.ROM", "OTHER_ID.ROM", ["/-B"], "risky",
         {"identity": "warn", "boot-block": "warn"}, top16),
        ("older_image_without_k", [], "DEMO.ROM", "BOARD.ROM", ["/-B"], "risky",
         {"identity": "warn", "boot-block": "warn"}, top16),
        ("wrong_size", [], "BOARD.ROM", "WIDE.ROM", ["/-B"], "will-fail",
         {"parts": "fail", "dry-run": "fail"}, top16),
        ("checksum_gate_failing", service38, "MACBOARD.ROM", "BADSUM.ROM", ["/-B", "/K"], "will-fail",
         {"checksum": "fail", "dry-run": "fail"}, top16),
        ("mac_carried", service38, "MACBOARD.ROM", "MACNEW.ROM", ["/-B", "/K"], "safe", {}, top16,
         0xB000),
        ("mac_placeholder_carried", service38, "FFBOARD.ROM", "MACNEW.ROM", ["/-B", "/K"], "risky",
         {"mac": "warn"}, top16, 0xB000),
        ("mac_missing_in_image", service38, "MACBOARD.ROM", "NOMAC.ROM", ["/-B", "/K"], "risky",
         {"mac": "warn"}, top16),
        ("mac_not_carried_on_direct_path", [], "DIRBOARD.ROM", "DIRIMAGE.ROM", ["/-B"], "risky",
         {"mac": "warn"}, top16),
        # An update that does not complete rewrites no boot block on purpose.
        ("locked_down_block_in_the_way", ["--board", "ich4_fwh_locked_down"], None, "HUB.ROM", [],
         "will-fail", {"changes": "fail", "dry-run": "fail"}, None),
        ("locked_down_block_kept", ["--board", "ich4_fwh_locked_down"], None, "HUB.ROM", ["/-B"],
         "risky", {"boot-block": "warn"}, top64),
        ("unknown_part_goes_on", ["--board", "ich5", "--part", "SST49LF040B"], None, "HUB.ROM", ["/-B"],
         "risky", {"parts": "warn", "boot-block": "warn"}, top64),
        ("part_not_supported", ["--board", "ich5", "--part", "EN29F040A"], None, "HUB.ROM", [],
         "will-fail", {"parts": "fail", "dry-run": "fail"}, None),
    ]
    exit_for = {"safe": 0, "risky": 1, "will-fail": 3}
    problems = []
    # The rows with no campaign: the utility refuses the image, or stops at
    # its warning of an image without a MAC record.
    without_campaign = lambda row: row[5] == "will-fail" or row[0] == "mac_missing_in_image"
    com_campaigns = ("safe_with_minus_b", "mac_carried", "mac_placeholder_carried")
    if com:
        rows = [row for row in rows if without_campaign(row) or row[0] in com_campaigns]
    for row in rows:
        name, board_args, flash, image, options, verdict, reasons, kept_range = row[:8]
        carried_at = row[8] if len(row) > 8 else None
        out = work / f"{name}.json"
        args = [kovpreflight, *board_args, "--cuts", "8", "--jobs", "4" if com else "2", "--json", str(out)]
        if flash:
            args += ["--flash", str(work / flash)]
        if com:
            args += ["--com", com]
        keep = work / f"{name}.kept"
        if name == "risky_without_minus_b":
            args += ["--keep", str(keep)]
        args += ["--", str(work / image), *options]
        run = subprocess.run(args, capture_output=True, text=True)
        where = f"{name}{' (--com)' if com else ''}"
        if run.returncode != exit_for[verdict]:
            problems.append(f"{where}: exit status {run.returncode}, not {exit_for[verdict]}: {run.stderr}{run.stdout}")
            continue
        doc = json.loads(out.read_text())
        if doc["verdict"] != verdict:
            problems.append(f"{where}: verdict {doc['verdict']}, not {verdict}")
        given = {c["id"]: c["status"] for c in doc["checks"] if c["status"] in ("warn", "fail")}
        if given != reasons:
            problems.append(f"{where}: checks with reasons {given}, not {reasons}:\n{run.stdout}")
        if sorted({r["check"] for r in doc["reasons"]}) != sorted(reasons):
            problems.append(f"{where}: the reasons name {[r['check'] for r in doc['reasons']]}")
        # The text names the verdict first.
        first = run.stdout.splitlines()[0] if run.stdout else ""
        if not first.startswith(verdict.upper().replace("-", " ") + ":"):
            problems.append(f"{where}: the text starts {first!r}")

        # The kept range, from the board's profile and its part.
        on_path = doc["changes"]["kept_on_path"]
        want = [] if not kept_range else [{"area": "boot block", "first": f"{kept_range[0]:08X}",
                                           "last": f"{kept_range[1]:08X}"}]
        if kept_range is not None or "/-B" not in options:
            if on_path != want and not (name == "part_not_supported"):
                problems.append(f"{where}: kept on the path {on_path}, not {want}")

        board_bytes = files[flash] if flash else None
        image_bytes = files[image]
        # The dry run's flash, when the update completes, against what it must
        # leave, worked out here from the board's flash and the image.
        if doc["dry_run"]["completed"] and board_bytes is not None:
            carried = None
            written = image_bytes
            if carried_at is not None:
                at, record = mac_record(board_bytes, carried_at)
                carried = (at, record)
                written = expected_flash(board_bytes, image_bytes, None, carried)
                written = refresh_checksum(written, 16 * KiB, 0x104)
            want_flash = expected_flash(board_bytes, written, kept_range)
            if doc["dry_run"]["flash_sha256"] != hashlib.sha256(want_flash).hexdigest():
                problems.append(f"{where}: the flash after the dry run is not the image outside "
                                f"the kept range and the board's inside it")
            if doc["dry_run"]["flash_as_expected"] is not True:
                problems.append(f"{where}: flash_as_expected {doc['dry_run']['flash_as_expected']}")
        if not doc["dry_run"]["completed"] and verdict != "will-fail":
            problems.append(f"{where}: the dry run did not complete")

        # Rows with facts of their own.
        exposure = doc["exposure"]
        if name in ("safe_with_minus_b", "new_boot_block_kept_out", "mac_carried"):
            if exposure["window_ms"] != 0 or exposure["failing"] != 0:
                problems.append(f"{where}: a kept boot block that is the board's leaves a window "
                                f"{exposure['window_ms']} ms")
        if name == "risky_without_minus_b":
            # Every failing cut lies inside a window, and the windows inside the run.
            failing = [c for c in exposure["cut_list"] if not c["would_start"]]
            inside = [c for c in failing if any(w["from_us"] <= c["cut_us"] <= w["to_us"] for w in exposure["windows"])]
            if not failing or len(inside) != len(failing) or exposure["window_ms"] <= 0:
                problems.append(f"{where}: failing cuts {len(failing)}, inside a window {len(inside)}")
            if exposure["window_ms"] * 1000 > exposure["run_us"]:
                problems.append(f"{where}: the window is longer than the run")
            if any(not c["replay"] or f"power-loss@{c['cycle']}" not in c["replay"] for c in failing):
                problems.append(f"{where}: a failing cut without its replay line")
            elif exposure["kept_copies"] != str(keep):
                problems.append(f"{where}: kept_copies {exposure['kept_copies']}")
            else:
                # The line as printed, in a shell: kovsim cuts the power there and
                # says the board would not start.
                path = os.path.dirname(os.path.abspath(kovsim)) + os.pathsep + os.environ.get("PATH", "")
                replay = subprocess.run(["bash", "-c", failing[0]["replay"]], capture_output=True,
                                        text=True, env={**os.environ, "PATH": path})
                if replay.returncode != 7 or "would NOT start" not in replay.stderr:
                    problems.append(f"{where}: the replay {failing[0]['replay']!r} exited "
                                    f"{replay.returncode}: {replay.stderr}")
        if name.startswith("mac_carried") or name == "mac_placeholder_carried":
            board_code = mac_record(board_bytes, 0xB000)[1][4:].hex().upper()
            if doc["mac"]["after_record"]["code"] != board_code or not doc["mac"]["carried"]:
                problems.append(f"{where}: the record after is {doc['mac']['after_record']}, the board's code {board_code}")
        if name == "mac_placeholder_carried" and not doc["mac"]["after_record"]["placeholder"]:
            problems.append(f"{where}: an all-FF code is not called a placeholder")
        if name == "mac_not_carried_on_direct_path":
            image_code = mac_record(image_bytes, 0xB000)[1][4:].hex().upper()
            if doc["mac"]["carried"] or doc["mac"]["after_record"]["code"] != image_code:
                problems.append(f"{where}: the direct path carried the board's record")
        if name.startswith("locked_down"):
            # Block 7 of an M50FW040: the top 64 KiB.
            want_units = [f"{a:08X}" for a in range(TOP - 64 * KiB, TOP, 4 * KiB)]
            if doc["changes"]["unwritable_units"] != want_units:
                problems.append(f"{where}: unwritable {doc['changes']['unwritable_units']}")
        if name == "checksum_gate_failing" and (not doc["checksum"]["applies"] or doc["checksum"]["holds"]):
            problems.append(f"{where}: checksum {doc['checksum']}")
        if name == "wrong_size" and doc["parts"]["file_size"] != 512 * KiB:
            problems.append(f"{where}: parts {doc['parts']}")
        if name.startswith("identity_mismatch") and doc["identity"]["outcome"] != "not-found":
            problems.append(f"{where}: identity outcome {doc['identity']['outcome']}")
        if name == "older_image_without_k" and doc["identity"]["outcome"] != "older":
            problems.append(f"{where}: identity outcome {doc['identity']['outcome']}")
    for p in problems:
        print("FAIL:", p)
    print(f"{len(rows)} preflight cases{' on KOVROM.COM' if com else ''}: "
          + ("as expected" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
