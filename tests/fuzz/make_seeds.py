#!/usr/bin/env python3
"""Writes the fuzz seeds that are easier made than kept by hand: day files
(short but whole, and damaged ones), the chart's samples and complete fault-
journal downloads. Run from the repository: python3 tests/fuzz/make_seeds.py
The layouts are the readers' own (history/DayFileFormat.h: a 48-byte header,
208-byte records; the journal target's reply framing in fuzz_journal_replies.cpp)."""
import os
import struct

SEEDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def put(target, name, data):
    os.makedirs(os.path.join(SEEDS, target), exist_ok=True)
    with open(os.path.join(SEEDS, target, name), "wb") as f:
        f.write(data)


# --- day files --------------------------------------------------------------
def header(version=31, day=13, month=12, year=2026, alarm=4, values=196):
    h = bytearray(48)
    h[0:2] = b"DB"
    h[6], h[7] = (version >> 8) & 0xFF, version & 0xFF
    struct.pack_into(">HHH", h, 10, day, month, year)  # as encodeHeader writes them
    struct.pack_into("<II", h, 16, alarm, values)
    return bytes(h)


def record(second, connected=1, alarms=0, base=0):
    r = bytearray(208)
    r[1] = connected
    struct.pack_into(">HHHI", r, 2, second // 3600, second // 60 % 60, second % 60, alarms)
    for i in range(49):
        struct.pack_into("<i", r, 12 + 4 * i, (base + 37 * i + 11 * second) % 4000 - 200)
    return bytes(r)


def day_files():
    start = 8 * 3600
    whole = b"".join(record(start + s, alarms=(1 << 3) if 20 <= s < 30 else 0) for s in range(60))
    put("fuzz_dayfile", "minute.db", header() + whole)
    # Ten zeroed records after the first twenty, and whole ones after them again.
    put("fuzz_dayfile", "zeroed-block.db", header() + whole[: 20 * 208] + bytes(10 * 208) + whole[30 * 208 :])
    # Cut in the middle of a record, and a record from another day (time past 23:59:59).
    put("fuzz_dayfile", "cut.db", header() + whole[: 5 * 208 + 100])
    put("fuzz_dayfile", "bad-time.db", header() + whole[: 3 * 208] + record(25 * 3600) + whole[3 * 208 : 6 * 208])
    put("fuzz_dayfile", "link-lost.db", header() + b"".join(record(start + s, connected=s % 7 != 3) for s in range(12)))
    # Headers no recorder writes: sizes 0 and 65535, another version, a date that is none.
    put("fuzz_dayfile", "sizes-0.db", header(alarm=0, values=0) + whole[: 2 * 208])
    put("fuzz_dayfile", "sizes-ffff.db", header(alarm=0xFFFF, values=0xFFFF) + whole[: 2 * 208])
    put("fuzz_dayfile", "version-30.db", header(version=30) + whole[: 2 * 208])
    put("fuzz_dayfile", "no-date.db", header(day=31, month=2, year=0) + whole[: 2 * 208])


# --- the chart: 12 bytes of view, then 64-byte records ------------------------
def chart():
    def samples(seconds, alarms_at=()):
        out = b""
        for n, s in enumerate(seconds):
            r = bytearray(record(s, alarms=(1 << 5) if n in alarms_at else 0)[:64])
            out += bytes(r)
        return out

    view = bytes([2, 5, 9, 12, 20, 6, 40, 120, 60, 0b10011100, 1, 0])
    put("fuzz_day_chart", "ten-minutes", view + samples(range(8 * 3600, 8 * 3600 + 600, 2), alarms_at=range(100, 120)))
    put("fuzz_day_chart", "midnight", bytes([3, 4, 6, 30, 51, 9, 250, 50, 20, 0b01100011, 0, 0])
        + samples(list(range(86340, 86400)) + list(range(0, 40))))
    put("fuzz_day_chart", "gaps-zoomed", bytes([2, 2, 2, 53, 1, 15, 3, 199, 119, 0, 1, 0])
        + samples([3600 * h + 7 for h in range(24)] + [43200 + s for s in range(30)], alarms_at=(3, 4, 27)))


# --- the fault journal: per read a mode byte (data length) and the data -------
def reply(*words):
    data = b"".join(struct.pack(">H", w) for w in words)
    return bytes([len(data)]) + data


def journal():
    def download(pointer=2, version=55, minutes=123456, ct=(1, 5), entries=None, cut=None):
        reads = [reply(pointer), reply(version), reply(minutes >> 16, minutes & 0xFFFF), reply(*ct)]
        for code, value, stamp in entries or []:
            reads.append(reply(code, value, stamp >> 16, stamp & 0xFFFF))
        if cut is not None:
            reads = reads[:cut] + [bytes([0x81])]  # a read that fails
        return b"".join(reads)

    full = [(1, 123, 120000), (7, 10000, 123400), (12, 55, 5000000), (39, 4000, 7405000), (40, 0, 0)]
    put("fuzz_journal_replies", "complete", download(entries=full))
    put("fuzz_journal_replies", "wrapped-pointer", download(pointer=4, ct=(3, 200), entries=list(reversed(full))))
    put("fuzz_journal_replies", "pointer-outside", download(pointer=9, version=15, entries=[(c, 1, 0) for c in (0, 2, 3, 4, 5)]))
    put("fuzz_journal_replies", "set-back-clock", download(minutes=10, entries=[(3, 9999, 200000)] * 5))
    put("fuzz_journal_replies", "old-version", download(version=14))
    put("fuzz_journal_replies", "fails-at-entry-3", download(entries=full, cut=6))
    # Short replies answered again (the retries), then whole ones.
    put("fuzz_journal_replies", "retried", bytes([1, 0]) + download(entries=full))


# --- register blocks: the polling cycle and the exporter --------------------
def registers(count, seed):
    return b"".join(struct.pack(">H", (seed * 97 + i * 31) % 1200) for i in range(count))


def polling():
    # Per read a mode byte (0..51: the reply's length) and its bytes: whole replies of 51 bytes.
    whole = b"".join(bytes([51]) + registers(26, n)[:51] for n in range(60))
    put("fuzz_polling_replies", "version55-analog", bytes([45, 0x1F]) + whole)
    put("fuzz_polling_replies", "version12", bytes([2, 0x00]) + whole)
    # Failures and short replies among them, then the transport gone.
    mixed = b"".join((bytes([0x82]) if n % 5 == 2 else bytes([51]) + registers(26, n)[:51]) for n in range(30))
    put("fuzz_polling_replies", "failures-then-gone", bytes([40, 0x25]) + mixed + bytes([7]) + registers(4, 1)[:7] + bytes([0xFF]))


def serve_replies():
    put("fuzz_serve_replies", "version55", bytes([45]) + registers(400, 3))
    put("fuzz_serve_replies", "version10", bytes([0]) + registers(400, 8))
    put("fuzz_serve_replies", "extremes", bytes([30]) + b"\xff\xff\x00\x00\x80\x00\x7f\xff" * 100)


if __name__ == "__main__":
    day_files()
    chart()
    journal()
    polling()
    serve_replies()
