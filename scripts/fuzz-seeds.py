#!/usr/bin/python3
"""Writes the seed corpora and the hostile regression inputs of the fuzz
targets into the fuzz/ folders beside the code they drive.

Seeds are valid forms of what a device, a file or the network sends (the
message layouts of the protocol fakes, the JSON answers of the tests, the
files of the fixture generator); regression inputs are the hostile forms that
must stay cheap: 100 000 levels of JSON nesting, 1 MiB strings, and lengths
near 2^31 and 2^32 in every header.

usage: scripts/fuzz-seeds.py <filegen_cli>   (from a normal build: build/tests/support/filegen/filegen_cli)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1 << 20
HOSTILE_LENGTHS = [0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0, 0x7FFFFFC0, 0xFFFFFFC0]


def write_set(folder, name, files):
    """Replaces folder/name with exactly `files` (file name -> bytes)."""
    path = os.path.join(ROOT, folder, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for file_name, data in sorted(files.items()):
        with open(os.path.join(path, file_name), "wb") as f:
            f.write(data)


# ---- TAVO ------------------------------------------------------------------
def tavo_msg(msg_id, body=b"", cookie=0, result=0, param=0, body_len=None):
    if body_len is None:
        body_len = len(body)
    header = struct.pack("<HB13sHHIQII", 0xFFE8, 1, b"\0" * 13, msg_id, result, param, cookie, 0, body_len)
    assert len(header) == 40
    return header + body


def tavo_video_body(payload=b"\0\0\0\x01\x67" + b"v" * 27, head_len=32, payload_len=None):
    if payload_len is None:
        payload_len = len(payload)
    return struct.pack("<IHHHHHHIIQ", head_len, 0, 1280, 720, 0, 0, 0, payload_len, 0, 123456) + payload


def tavo_audio_body(payload=b"a" * 160, head_len=32, payload_len=None):
    if payload_len is None:
        payload_len = len(payload)
    return struct.pack("<IIIIIIQ", head_len, 3, 8000, 1, payload_len, 0, 123456) + payload


SEARCH_JSON = (
    b'{"DeviceType":"IPC","SerialNo":"SN0001","CloudID":"C1","DeviceModel":"QC-100","DeviceName":"cam",'
    b'"DHCP":1,"Address":"198.18.0.2","Submask":"255.255.255.0","GateWay":"198.18.0.1","DNS":"198.18.0.1",'
    b'"MAC":"00:11:22:33:44:55","SoftwareVersion":"V1.12.55"}'
)


def tavo_sets():
    video = tavo_msg(0x1000, tavo_video_body())
    audio = tavo_msg(0x1100, tavo_audio_body())
    seeds = {
        "video": video,
        "audio": audio,
        "reply_json": tavo_msg(0x3880, b'{"Disk":[{"TotalSpace":10,"Status":5}]}', cookie=7, result=100),
        "encode_info": tavo_msg(0x1200, b'{"Stream":"12","Video":{"Encoder":"H.265","Resolution":"1920*1080"}}'),
        "event_notify": tavo_msg(0x4E80, param=3),
        "search_reply": tavo_msg(0x2100, SEARCH_JSON),
        "empty": tavo_msg(0x3A80, result=100, cookie=9),
    }
    hostile = {}
    for n in HOSTILE_LENGTHS:
        # The declared body length against a 40-byte message, and 40 + n
        # wrapping around in 32 bits.
        hostile["body_len_%08x" % n] = tavo_msg(0x3480, b"{}", body_len=n)
        hostile["video_payload_len_%08x" % n] = tavo_msg(0x1000, tavo_video_body(b"x" * 8, payload_len=n))
        hostile["audio_head_len_%08x" % n] = tavo_msg(0x1100, tavo_audio_body(b"x" * 8, head_len=n))
    # head_len + payload_len equal to body_len only modulo 2^32.
    hostile["video_sum_wraps"] = tavo_msg(0x1000, tavo_video_body(b"y" * 8, head_len=0xFFFFFFF0, payload_len=0x38))
    hostile["audio_sum_wraps"] = tavo_msg(0x1100, tavo_audio_body(b"y" * 8, head_len=0x80000000, payload_len=0x80000028))
    hostile["long_body"] = tavo_msg(0x3480, b"{" + b"x" * MIB + b"}")
    write_set("tavolink/fuzz/corpus", "tavolink_message_fuzz", seeds)
    write_set("tavolink/fuzz/regressions", "tavolink_message_fuzz", hostile)

    lan = {
        "search_reply": tavo_msg(0x2100, SEARCH_JSON),
        "search_reply_empty": tavo_msg(0x2100),
        # Cookie 1 stands for the request waiting during the run.
        "set_net_reply": tavo_msg(0x2200, b'{"Result":0}', cookie=1, result=100),
        "factory_mode_reply": tavo_msg(0x4CFE, cookie=1, result=100),
        "stray_reply": tavo_msg(0x2200, cookie=77, result=100),
    }
    lan_hostile = {}
    for n in HOSTILE_LENGTHS:
        lan_hostile["search_body_len_%08x" % n] = tavo_msg(0x2100, SEARCH_JSON, body_len=n)
        lan_hostile["reply_body_len_%08x" % n] = tavo_msg(0x2200, b"{}", cookie=1, body_len=n)
    lan_hostile["search_long_body"] = tavo_msg(0x2100, b'{"SerialNo":"' + b"S" * MIB + b'"}')
    lan_hostile["reply_long_body"] = tavo_msg(0x2200, b"r" * MIB, cookie=1, result=100)
    write_set("tavolink/fuzz/corpus", "tavolink_lan_reply_fuzz", lan)
    write_set("tavolink/fuzz/regressions", "tavolink_lan_reply_fuzz", lan_hostile)

    write_set("tavolink/fuzz/corpus", "tavolink_session_fuzz", session_seeds(video, audio))
    write_set("tavolink/fuzz/regressions", "tavolink_session_fuzz", session_hostile(video))


def tcp_frame(frame_type, value=0, payload=b"", length=None):
    if length is None:
        length = len(payload)
    return struct.pack("<IIHHI", 0xF1F2F3F4, 1, frame_type, value, length) + payload


def auth_info(mode, nonce=b"n0nce-1234", proof=b""):
    return struct.pack("<I32s28s", mode, nonce, proof)


def login(mode=1, proof=b"", result=0):
    return tcp_frame(0x1006, payload=auth_info(mode, proof=proof)) + tcp_frame(0x1001, value=result)


def session_seeds(video, audio):
    frames = (
        tcp_frame(0x1003)
        + tcp_frame(0x1004, payload=video)
        + tcp_frame(0x1004, payload=audio)
        + tcp_frame(0x1004, payload=tavo_msg(0x4200, b'{"Type":"HumanDetect","Status":1}'))
        + tcp_frame(0x1004, payload=tavo_msg(0x3982, param=40))
        + tcp_frame(0x1004, payload=tavo_msg(0x4E80, param=2))
    )
    return {
        "mode1_frames": login(1) + frames,
        "mode0_frames": login(0) + frames + tcp_frame(0x1002),
        # "@port" is replaced by the proof of the client's port.
        "mode2_frames": login(2, proof=b"@port") + frames,
        "mode2_bad_proof": login(2, proof=b"ABCDEFGH"),
        "no_auth_info": tcp_frame(0x1001),
        "auth_failed": login(1, result=0xE002),
        "max_connections": login(1, result=0xE003),
        "upgrading": login(1, result=0xE009),
        "bad_magic": b"\0" * 16 + login(1),
        "disconnect": login(1) + tcp_frame(0x1002),
    }


def session_hostile(video):
    hostile = {}
    for n in HOSTILE_LENGTHS:
        hostile["auth_len_%08x" % n] = tcp_frame(0x1006, payload=auth_info(1), length=n) + tcp_frame(0x1001)
        hostile["data_len_%08x" % n] = login(1) + tcp_frame(0x1004, payload=video, length=n)
        hostile["message_len_%08x" % n] = login(1) + tcp_frame(0x1004, payload=tavo_msg(0x3480, b"{}", body_len=n))
    hostile["auth_mode_ffffffff"] = login(0xFFFFFFFF)
    hostile["long_data"] = login(1) + tcp_frame(0x1004, payload=tavo_msg(0x4200, b"e" * MIB))
    return hostile


# ---- LDRP ------------------------------------------------------------------
LDRP_KEY = bytes([0x9C, 0x41, 0xE0, 0x7D, 0x3B, 0x52, 0xF8, 0xA6, 0xD1, 0x9E, 0x04, 0xC7, 0xB3, 0x6A, 0x5F, 0x82])
LDRP_IV_FIXED = b"LDRP-IV1"


def ldrp_encrypt(nonce, plain):
    n = 16 - len(plain) % 16
    return ldrp_encrypt_blocks(nonce, plain + bytes([n]) * n)


def ldrp_encrypt_blocks(nonce, data):
    """Whole blocks as they stand, for pad bytes no sender should write."""
    iv = struct.pack("<Q", nonce) + LDRP_IV_FIXED
    enc = Cipher(algorithms.AES(LDRP_KEY), modes.CBC(iv)).encryptor()
    return enc.update(data) + enc.finalize()


def ldrp_msg(cmd, sub, body=b"", encrypted=0, nonce=0, cookie=0, session=0, result=0, body_len=None):
    if body_len is None:
        body_len = len(body)
    h = bytearray(64)
    struct.pack_into("<IH", h, 0, 0x6E7F8A9B, 1)
    h[7] = encrypted
    struct.pack_into("<HHII", h, 16, sub, cmd, result, 0)
    struct.pack_into("<QQQI", h, 32, cookie, nonce, session, body_len)
    return bytes(h) + body


def ldrp_sets():
    search = b'{"SerialNo":"A1","Model":"QC-100","IP":"198.18.0.2","MAC":"00:11:22:33:44:55"}'
    activate = b'{"SerialNo":"A1","Nonce":"1234"}'
    seeds = {
        "search_reply": ldrp_msg(0x1001, 0x0000, search),
        "search_reply_encrypted": ldrp_msg(0x1001, 0, ldrp_encrypt(7, search), encrypted=1, nonce=7),
        "search": ldrp_msg(0x1000, 0),
        "activate_probe": ldrp_msg(0x102A, 0x1000),
        "activate_request": ldrp_msg(0x102A, 0x1001, ldrp_encrypt(9, activate), encrypted=1, nonce=9),
        # Session 1 stands for the library's own, cookie 1 for the waiting request.
        "reply": ldrp_msg(0x1012, 0x100C, b'{"Result":0}', cookie=1, session=1, result=100),
        "reply_encrypted": ldrp_msg(0x1012, 0x100C, ldrp_encrypt(11, b'{"Result":0}'), encrypted=1, nonce=11,
                                    cookie=1, session=1, result=100),
        "reply_other_session": ldrp_msg(0x1012, 0x100C, b"{}", cookie=1, session=2),
    }
    hostile = {}
    for n in HOSTILE_LENGTHS:
        hostile["body_len_%08x" % n] = ldrp_msg(0x1001, 0, search, body_len=n)
        hostile["encrypted_body_len_%08x" % n] = ldrp_msg(0x1001, 0, ldrp_encrypt(7, search), encrypted=1, nonce=7,
                                                          body_len=n)
    hostile["pad_zero"] = ldrp_msg(0x1001, 0, ldrp_encrypt_blocks(5, b"x" * 15 + b"\0"), encrypted=1, nonce=5)
    hostile["pad_too_long"] = ldrp_msg(0x1001, 0, ldrp_encrypt_blocks(5, b"x" * 15 + b"\x11" * 17), encrypted=1, nonce=5)
    hostile["long_body"] = ldrp_msg(0x1001, 0, b"{" + b"x" * MIB + b"}")
    write_set("merc_ldrp/fuzz/corpus", "merc_ldrp_dispatch_fuzz", seeds)
    write_set("merc_ldrp/fuzz/regressions", "merc_ldrp_dispatch_fuzz", hostile)

    def decrypt_input(nonce, cipher, capacity=0):
        return struct.pack("<QB", nonce, capacity) + cipher

    dseeds = {
        "search": decrypt_input(7, ldrp_encrypt(7, search)),
        "one_block": decrypt_input(3, ldrp_encrypt(3, b"")),
        "small_output": decrypt_input(7, ldrp_encrypt(7, search), capacity=2),
        "full_body": decrypt_input(1, ldrp_encrypt(1, b"b" * 1279)),
    }
    dhostile = {
        "pad_zero": decrypt_input(5, ldrp_encrypt_blocks(5, b"x" * 15 + b"\0")),
        "pad_seventeen": decrypt_input(5, ldrp_encrypt_blocks(5, b"x" * 15 + b"\x11" * 17)),
        "not_block_multiple": decrypt_input(5, ldrp_encrypt(5, b"abc")[:15]),
        "empty": decrypt_input(5, b""),
        "over_capacity": decrypt_input(1, ldrp_encrypt(1, b"c" * 4096)),
        "long_cipher": decrypt_input(1, ldrp_encrypt(1, b"d" * MIB)),
    }
    write_set("merc_ldrp/fuzz/corpus", "merc_ldrp_decrypt_fuzz", dseeds)
    write_set("merc_ldrp/fuzz/regressions", "merc_ldrp_decrypt_fuzz", dhostile)


# ---- MERC ------------------------------------------------------------------
def merc_msg(msg_type, body=b"", flags=0, request_id=0, result=0, length=None):
    if length is None:
        length = len(body)
    return struct.pack("<IBBHIBBHiI", 0x4352454D, 1, msg_type, flags, request_id, 0, 0, 0, result, length) + body


def merc_sets():
    media = struct.pack("<IIQHHHHHHII", 0, 0, 1234, 0, 1280, 720, 0, 25, 0, 0, 0) + b"\0\0\0\x01\x65frame"
    stream = (
        merc_msg(0x01, struct.pack("<I", 1) + b"N" * 16, flags=1, request_id=1, result=100)
        + merc_msg(0x02, flags=1, request_id=2, result=100)
        + merc_msg(0x05, struct.pack("<i", 3))
        + merc_msg(0x20, media)
        + merc_msg(0x22, struct.pack("<I", 4) + b'{"Days":5}\0')
        + merc_msg(0x23, b'{"Type":"HumanDetect","Status":1}')
        + merc_msg(0x24, struct.pack("<i", 50))
        + merc_msg(0x03, flags=1, request_id=3, result=100)
    )
    seeds = {
        "session_one_piece": b"\xff" + stream,
        "session_small_pieces": b"\x00" + stream,
        "hello_only": b"\x01" + merc_msg(0x01, struct.pack("<I", 1) + b"N" * 16, flags=1, request_id=1),
    }
    hostile = {}
    for n in HOSTILE_LENGTHS + [(1 << 20) + 1]:
        hostile["body_len_%08x" % n] = b"\x03" + merc_msg(0x20, media, length=n)
    hostile["max_body"] = b"\xff" + merc_msg(0x23, b"m" * (1 << 20))
    hostile["bad_reserved"] = b"\x10" + merc_msg(0x23, b"{}", flags=0x8000)
    write_set("platform/libmerc/fuzz/corpus", "libmerc_frame_fuzz", seeds)
    write_set("platform/libmerc/fuzz/regressions", "libmerc_frame_fuzz", hostile)


# ---- camwire bodies ----------------------------------------------------------
PARSER_SEEDS = {
    "lansearchdata": {
        "required": SEARCH_JSON,
        "codec": SEARCH_JSON[:-1] + b',"Stream":"12","Video":{"Encoder":"H.265","Resolution":"1920*1080"},'
        b'"AudioEnable":1,"Audio":{"Encoder":"G711U","SampleRate":8000,"BitWidth":16,"ChannelCount":2}}',
        "p2p": SEARCH_JSON[:-1] + b',"P2PPID":"0123456789012345678901234567890123456789"}',
    },
    "codecinfo": {
        "both": b'{"Stream":"12","Video":{"Encoder":"H.265","Resolution":"1920*1080"},"AudioEnable":1,'
        b'"Audio":{"Encoder":"G711U","SampleRate":8000,"BitWidth":16,"ChannelCount":2}}',
        "video_only": b'{"Stream":"21","Video":{"Encoder":"H.264","Resolution":"640*360"},"AudioEnable":0}',
        "audio_only": b'{"AudioEnable":1,"Audio":{"Encoder":"G711A","SampleRate":8000}}',
    },
    "livesdp": {
        "both": b'{"VideoEnable":1,"Video":{"Encoder":"H.264","Width":1280,"Height":720},'
        b'"AudioEnable":1,"Audio":{"Encoder":"G711A","SampleRate":8000,"BitWidth":16,"ChannelCount":1}}',
        "audio": b'{"VideoEnable":0,"AudioEnable":1,"Audio":{"Encoder":"PCM","SampleRate":8000,"BitWidth":16}}',
    },
    "devicetime": {
        "time": b'{"UTCDateTime":"2024-01-05 08:30:00"}',
        "gap": b'{"UTCDateTime":"2024-03-31 02:30:00"}',
    },
    "storagedisk": {
        "disk": b'{"Disk":[{"TotalSpace":10,"Status":5}]}',
        "empty": b'{"Disk":[]}',
        "zero": b'{"Disk":[{"TotalSpace":0}]}',
    },
    "wifidata": {
        "wifi": b'{"Quality":70,"Signal":-50}',
    },
    "4gsignal": {
        "level5": b'{"Signal":5,"Noise":-90}',
        "level2": b'{"Signal":2,"Noise":1}',
    },
    "alarm": {
        "human": b'{"Type":"HumanDetect","Status":1}',
        "number": b'{"Type":10,"Status":1}',
    },
    "vodquerydayresult": {
        "list": b'{"SumNum":2,"VodList":[{"BeginTime":"20240105T080000","EndTime":"20240105T090000"},'
        b'{"BeginTime":"20240105T100000","EndTime":"20240105T110000"}]}',
        "short": b'{"SumNum":3,"VodList":[{"BeginTime":"20240105T120000"}]}',
    },
    "vodquerymonthresult": {
        "days": b'{"Days":1048577}',
    },
    "vodsdp": {
        "video": b'{"Channel":0,"FileID":7,"VideoEnable":1,"AudioEnable":0,'
        b'"Video":{"Encoder":"H.265","Width":0,"Resolution":"704*576"}}',
        "audio": b'{"Channel":0,"VideoEnable":1,"AudioEnable":1,"Audio":{"Encoder":"PCM"}}',
    },
}


def long_first_string(seed):
    """The seed with its first string value 1 MiB long."""
    start = seed.index(b'":"') + 3
    end = seed.index(b'"', start)
    return seed[:start] + b"L" * MIB + seed[end:]


def camwire_body_sets():
    for parser, seeds in PARSER_SEEDS.items():
        name = "camwire_parse_%s_fuzz" % parser
        write_set("camwire/fuzz/corpus", name, seeds)
        first = next(iter(seeds.values()))
        hostile = {
            "long_string": long_first_string(first) if b'":"' in first else b'{"x":"' + b"L" * MIB + b'"}',
            "truncated": first[: len(first) // 2],
        }
        write_set("camwire/fuzz/regressions", name, hostile)
    # Hostile forms every body parser replays (one copy for all of them).
    write_set("camwire/fuzz/regressions", "json_hostile", {
        "nested_arrays": b"[" * 100000 + b"]" * 100000,
        "nested_objects": b'{"a":' * 100000 + b"1" + b"}" * 100000,
        "unclosed_nesting": b"[" * 100000,
        "long_key": b'{"' + b"K" * MIB + b'":1}',
        "big_numbers": b'{"Signal":2147483648,"Noise":-2147483649,"Days":4294967296,"SumNum":4294967295,'
        b'"TotalSpace":1e400,"Status":-1e400,"Width":2147483647,"Height":4294967295}',
    })
    # Tokens of the JSON grammar and the keys the parsers look up.
    keys = set()
    for seeds in PARSER_SEEDS.values():
        for seed in seeds.values():
            parts = seed.split(b'"')
            keys.update(p for i, p in enumerate(parts) if i % 2 == 1 and p and len(p) < 40)
    lines = ["# JSON grammar tokens and the keys and words the device bodies use."]
    for token in ["{", "}", "[", "]", ":", ",", '"', "true", "false", "null", "-", "0", "1e9", "\\\\u0000", "\\\\"]:
        lines.append('"%s"' % token.replace('"', '\\"'))
    for key in sorted(keys):
        lines.append('"\\"%s\\""' % key.decode())
    with open(os.path.join(ROOT, "camwire/fuzz/json.dict"), "w") as f:
        f.write("\n".join(lines) + "\n")


# ---- camwire files -----------------------------------------------------------
def patch_file(data, offset, value):
    """Sets a 32-bit field and recomputes the header CRC over bytes 8 on."""
    b = bytearray(data)
    struct.pack_into("<I", b, offset, value)
    struct.pack_into("<I", b, 4, zlib.crc32(bytes(b[8:])) & 0xFFFFFFFF)
    return bytes(b)


def camwire_file_sets(filegen):
    tmp = tempfile.mkdtemp()

    def gen(kind, fault, model=None):
        out = os.path.join(tmp, "%s-%s" % (kind, fault))
        subprocess.run([filegen, kind, fault, out] + ([model] if model else []), check=True)
        with open(out, "rb") as f:
            return f.read()

    fw_faults = ["none", "not-scrambled", "zero-payload-length", "bad-header-crc", "truncated-by-one", "extra-byte"]
    fw = {"firmware_" + f.replace("-", "_"): gen("firmware", f) for f in fw_faults}
    valid = fw["firmware_none"]
    fw_hostile = {}
    for n in HOSTILE_LENGTHS:
        fw_hostile["payload_len_%08x" % n] = patch_file(valid, 60, n)
        fw_hostile["file_version_%08x" % n] = patch_file(valid, 28, n)
    fw_hostile["header_only"] = valid[:544]
    write_set("camwire/fuzz/corpus", "camwire_firmware_file_fuzz", fw)
    write_set("camwire/fuzz/regressions", "camwire_firmware_file_fuzz", fw_hostile)

    cf_faults = ["none", "not-scrambled", "zero-payload-length", "wrong-device-type", "truncated-by-one"]
    cf = {}
    for kind in ("config", "custom"):
        for f in cf_faults:
            cf["%s_%s" % (kind, f.replace("-", "_"))] = gen(kind, f)
    cf_hostile = {}
    for n in HOSTILE_LENGTHS:
        cf_hostile["payload_len_%08x" % n] = patch_file(cf["config_none"], 36, n)
    cf_hostile["header_only"] = cf["config_none"][:64]
    write_set("camwire/fuzz/corpus", "camwire_config_file_fuzz", cf)
    write_set("camwire/fuzz/regressions", "camwire_config_file_fuzz", cf_hostile)
    shutil.rmtree(tmp)


# ---- frame queue ---------------------------------------------------------------
def queue_sets():
    def video(n, frame_type=0):
        return bytes([0]) + struct.pack("<IIIIBI", n, 0, 1280, 720, frame_type, 1000) + b"v" * n

    def audio(n):
        return bytes([1]) + struct.pack("<IIIBB", n, 3, 8000, 1, 1) + b"a" * n

    def raw(length, payload=b""):
        return bytes([2]) + struct.pack("<III", 0, length, 5) + payload

    def read(size):
        return bytes([3]) + struct.pack("<I", size)

    def stray(data):
        return bytes([4, len(data) - 1]) + data

    reset = bytes([5])
    seeds = {
        "video_then_read": b"\x00" + video(100) + read(65536),
        "audio_then_read": b"\x00" + audio(160) + read(4096),
        "fill_small_ring": b"\x00" + video(1500) * 4 + read(65536) * 4,
        "read_too_small": b"\x02" + video(500) + read(200) + read(65536),
        "stray_bytes": b"\x01" + stray(b"\x78\x56\x34\x12" + b"\0" * 60) + video(8) + read(65536),
        "reset": b"\x00" + video(64) + reset + read(65536),
    }
    hostile = {}
    for n in HOSTILE_LENGTHS:
        hostile["raw_length_%08x" % n] = b"\x04" + raw(n) + read(65536)
    hostile["stray_header_huge_length"] = (
        b"\x04" + stray(struct.pack("<IIIIIIIIQII", 0x12345678, 0, 0xFFFFFFF0, 0, 0, 0, 0, 0, 0, 0xF, 0) + b"\0" * 8)
        + video(8) + read(65536) + read(65536)
    )
    write_set("camwire/fuzz/corpus", "camwire_frame_queue_fuzz", seeds)
    write_set("camwire/fuzz/regressions", "camwire_frame_queue_fuzz", hostile)


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    filegen = sys.argv[1]
    if not os.access(filegen, os.X_OK):
        print("not an executable filegen_cli: %s" % filegen, file=sys.stderr)
        return 2
    tavo_sets()
    ldrp_sets()
    merc_sets()
    camwire_body_sets()
    camwire_file_sets(filegen)
    queue_sets()
    return 0


if __name__ == "__main__":
    sys.exit(main())
