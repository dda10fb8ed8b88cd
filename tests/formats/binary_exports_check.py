#!/usr/bin/python3
"""The mat and wav exports read by the programs people use, every value
compared bit for bit with the values computed here from the waveform file's
own bytes (numpy, after the legacy program's arithmetic):

  mat  the Level 5 file of korvane-convert: scipy.io.loadmat and GNU
       Octave's load (octave-cli) read time, amplitude and the settings
       struct, Octave with the classes MATLAB loads them as. The MAT 7.3
       file (korvane-convert writes it only past Level 5's 2 GiB; here
       write-mat-with-limit writes it with the limit lowered): h5py reads
       the same, scipy.io tells the file is MAT 7.3.
  wav  soundfile (libsndfile) reads the rate, channels, frames, the samples
       (the counts as PCM of their width, or with --wav-volts the float32
       amplitudes) and the INFO strings; soxi reads rate, channels,
       samples and encoding, and sox stat plays the counts with no sample
       clipped; a RIFF walk of our own reads every chunk again.

Inputs: the demo, a 10-million-row 16-bit input and a 32-bit one, made
with make-large-wave.

    binary_exports_check.py MAKE_LARGE_WAVE DEMO_WFM --cli KORVANE_CONVERT
                            --mat-with-limit WRITE_MAT_WITH_LIMIT

The files are written by korvane-convert --format mat|wav. Exits 0 when every check passes, 1
otherwise, 77 when numpy, scipy, h5py, soundfile, octave-cli or soxi is missing.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

try:
    import h5py
    import numpy as np
    import scipy.io
    import soundfile
except ImportError as missing:
    print("SKIP: %s" % missing)
    sys.exit(77)
SOXI = shutil.which("soxi")
SOX = shutil.which("sox")
if SOXI is None:
    print("SKIP: soxi (sox) is not installed")
    sys.exit(77)
OCTAVE = shutil.which("octave-cli")
if OCTAVE is None:
    print("SKIP: octave-cli (octave) is not installed")
    sys.exit(77)

HEADER_SIZE = 200
SAMPLE_CAPACITY = 0x10000000
SOURCES = {1: "CH1", 2: "CH2", 3: "CH3", 4: "CH4", 33: "REF1", 34: "REF2", 35: "REF3",
           36: "REF4", 65: "MATH"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL " + what)


def same_bits(actual, expected, what):
    """Equal bit for bit (NaNs and signed zeros included); names the first
    differing element."""
    actual = np.atleast_1d(actual)
    expected = np.atleast_1d(expected)
    if actual.shape != expected.shape or actual.dtype != expected.dtype:
        check(False, "%s: %s %s, expected %s %s" % (what, actual.shape, actual.dtype,
                                                    expected.shape, expected.dtype))
        return
    bits = {4: np.uint32, 8: np.uint64}[actual.dtype.itemsize]
    differ = np.nonzero(actual.view(bits) != expected.view(bits))[0]
    check(differ.size == 0, "%s: %d values differ, the first at %s (%r, expected %r)" % (
        what, differ.size, differ[:1], actual[differ[:1]], expected[differ[:1]]))


class Wave:
    """The input as the legacy program reads it: the header's fields and the
    values of its table, before rounding."""

    def __init__(self, path):
        raw = open(path, "rb").read()
        h = raw[:HEADER_SIZE]
        field = lambda kind, offset: struct.unpack_from("<" + kind, h, offset)[0]
        span = (field("i", 8) - field("i", 4) + 1 + 2**31) % 2**32 - 2**31  # wraps in 32 bits
        self.record_length = float(np.float32(field("i", 20)))
        self.probe = float(np.float32(field("f", 48)))
        self.source = SOURCES.get(field("i", 72), "")
        self.time_step = float(span) * field("d", 104) / 50.0 / self.record_length
        self.vertical_scale = self.probe * field("d", 112)
        self.amplitude_step = self.vertical_scale / 50.0
        self.current = field("i", 44) == 2
        width = 4 if field("i", 120) == 32 else 2
        area = raw[HEADER_SIZE:HEADER_SIZE + SAMPLE_CAPACITY]
        self.truncated = len(raw) - HEADER_SIZE > SAMPLE_CAPACITY
        count = len(area) // width
        samples = np.frombuffer(area[:count * width], dtype="<i%d" % width)
        if width == 4:  # 32-bit samples pass through float first
            widened = samples.astype(np.float32).astype(np.float64)
        else:
            widened = samples.astype(np.float64)
        self.amplitudes = (widened * self.amplitude_step).astype(np.float32)
        self.times = np.arange(count, dtype=np.int64).astype(np.float64) * self.time_step
        self.count = count
        self.samples = samples
        self.width = width
        self.name = os.path.basename(path)


def write(args, form, wave_path, out, *options):
    command = [args.cli, "-q", "--format", form, *options, wave_path, "-o", out]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("%s failed: %s" % (" ".join(command), done.stderr))


def text_of(dataset):
    """A MATLAB char array stored by HDF5: UTF-16 code units, or empty."""
    if "MATLAB_empty" in dataset.attrs:
        return ""
    units = np.asarray(dataset[()], dtype=np.uint16).ravel()
    return units.tobytes().decode("utf-16-le")


# Octave loads the file and writes back what it holds: the columns' classes
# and sizes and their values as raw little-endian bytes, then each setting.
OCTAVE_DUMP = r"""
args = argv(); s = load(args{1}); out = fopen(args{2}, 'w');
fprintf(out, '%s %d %d\n', class(s.time), size(s.time));
fprintf(out, '%s %d %d\n', class(s.amplitude), size(s.amplitude));
st = s.settings;
fprintf(out, 'settings %s\n', class(st));
names = fieldnames(st);
for k = 1:numel(names)
  v = st.(names{k});
  if isstruct(v)
    inner = fieldnames(v);
    for j = 1:numel(inner)
      fprintf(out, '%s.%s char %s\n', names{k}, inner{j}, v.(inner{j}));
    end
  elseif ischar(v)
    fprintf(out, '%s char %s\n', names{k}, v);
  else
    fprintf(out, '%s %s %s\n', names{k}, class(v), num2hex(double(v)));
  end
end
fclose(out);
raw = fopen(args{3}, 'w', 'ieee-le');
fwrite(raw, s.time, 'double'); fwrite(raw, s.amplitude, 'single'); fclose(raw);
"""


def scipy_text(value):
    """A char array as scipy.io.loadmat gives it: an array of one str."""
    return str(value[0]) if value.size else ""


def check_mat5(wave, path, what, work):
    with open(path, "rb") as f:
        head = f.read(128)
    check(head.startswith(b"MATLAB 5.0 MAT-file"), what + ": header text %r" % head[:40])
    check(head[124:128] == b"\x00\x01IM", what + ": version and byte order %r" % head[124:128])
    from scipy.io.matlab import matfile_version
    check(matfile_version(path) == (1, 0), what + ": scipy reads version %s" % (
        matfile_version(path),))

    m = scipy.io.loadmat(path)
    check(sorted(k for k in m if not k.startswith("__")) == ["amplitude", "settings", "time"],
          what + ": variables %s" % sorted(m))
    for name, dtype, values in (("time", np.float64, wave.times),
                                ("amplitude", np.float32, wave.amplitudes)):
        column = m[name]
        check(column.dtype == dtype and column.shape == (wave.count, 1),
              "%s: scipy %s %s %s" % (what, name, column.dtype, column.shape))
        same_bits(column[:, 0], values, "%s: scipy %s" % (what, name))
    s = m["settings"][0, 0]
    for name, expected in (("TimeStep", wave.time_step), ("SampleCount", float(wave.count)),
                           ("RecordLength", wave.record_length), ("ProbeAtten", wave.probe),
                           ("VerticalScale", wave.vertical_scale)):
        same_bits(np.float64(s[name][0, 0]), np.float64(expected),
                  "%s: scipy settings.%s" % (what, name))
    check(scipy_text(s["Source"]) == wave.source, what + ": scipy settings.Source")
    check(scipy_text(s["File"]) == wave.name, what + ": scipy settings.File")
    check(int(s["SamplesTruncated"][0, 0]) == wave.truncated, what + ": scipy SamplesTruncated")
    units = s["units"][0, 0]
    check(scipy_text(units["time"]) == "s" and scipy_text(units["TimeStep"]) == "s",
          what + ": scipy units of time")
    check(scipy_text(units["amplitude"]) == ("A" if wave.current else "V"),
          what + ": scipy unit of amplitude")
    check(scipy_text(s["text"][0, 0]["RecordLength"]) == "%f Points" % wave.record_length,
          what + ": scipy text.RecordLength")

    script = os.path.join(work, "dump_mat.m")
    listing = os.path.join(work, "octave.txt")
    raw = os.path.join(work, "octave.bin")
    with open(script, "w") as f:
        f.write(OCTAVE_DUMP)
    # argv() holds what follows the script: the three paths.
    done = subprocess.run([OCTAVE, "--no-gui", "--norc", "--quiet", script, path, listing, raw],
                          capture_output=True, text=True)
    if not check(done.returncode == 0, "%s: octave-cli failed: %s" % (what, done.stderr)):
        return
    lines = open(listing, encoding="utf-8", errors="replace").read().splitlines()
    check(lines[0] == "double %d 1" % wave.count, what + ": Octave time %r" % lines[0])
    check(lines[1] == "single %d 1" % wave.count, what + ": Octave amplitude %r" % lines[1])
    check(lines[2] == "settings struct", what + ": Octave settings %r" % lines[2])
    values = np.fromfile(raw, dtype=np.uint8)
    times = values[:8 * wave.count].view("<f8")
    amplitudes = values[8 * wave.count:].view("<f4")
    same_bits(times, wave.times, what + ": Octave time")
    same_bits(amplitudes, wave.amplitudes, what + ": Octave amplitude")
    fields = {}
    for line in lines[3:]:
        name, kind, value = (line.split(" ", 2) + [""])[:3]
        fields[name] = (kind, value)
    for name, expected in (("TimeStep", wave.time_step), ("SampleCount", float(wave.count)),
                           ("RecordLength", wave.record_length), ("ProbeAtten", wave.probe),
                           ("VerticalScale", wave.vertical_scale)):
        check(fields.get(name) == ("double", np.float64(expected).tobytes()[::-1].hex()),
              "%s: Octave settings.%s %s" % (what, name, fields.get(name)))
    check(fields.get("SamplesTruncated") == ("logical", np.float64(wave.truncated).tobytes()[
        ::-1].hex()), what + ": Octave SamplesTruncated %s" % (fields.get("SamplesTruncated"),))
    check(fields.get("Source") == ("char", wave.source), what + ": Octave settings.Source")
    check(fields.get("File") == ("char", wave.name), what + ": Octave settings.File")
    check(fields.get("units.amplitude") == ("char", "A" if wave.current else "V"),
          what + ": Octave units.amplitude")
    check(fields.get("text.RecordLength") == ("char", "%f Points" % wave.record_length),
          what + ": Octave text.RecordLength %s" % (fields.get("text.RecordLength"),))


def check_mat73(wave, path, what):
    with open(path, "rb") as f:
        head = f.read(128)
    check(head.startswith(b"MATLAB 7.3 MAT-file"), what + ": header text %r" % head[:40])
    check(head[124:128] == b"\x00\x02IM", what + ": version and byte order %r" % head[124:128])
    try:
        from scipy.io.matlab import matfile_version
        check(matfile_version(path) == (2, 0), what + ": scipy reads version %s" % (
            matfile_version(path),))
    except ImportError:
        pass
    with h5py.File(path, "r") as f:
        check(sorted(f.keys()) == ["amplitude", "settings", "time"], what + ": %s" % list(f))
        for name, kind, values in (("time", b"double", wave.times),
                                   ("amplitude", b"single", wave.amplitudes)):
            column = f[name]
            check(column.attrs.get("MATLAB_class") == kind, "%s: %s class" % (what, name))
            # HDF5 holds MATLAB's N x 1 column as 1 x N.
            check(column.shape == (1, wave.count), "%s: %s shape %s" % (what, name, column.shape))
            same_bits(column[0, :], values, "%s: %s" % (what, name))
        s = f["settings"]
        check(s.attrs.get("MATLAB_class") == b"struct", what + ": settings is a struct")
        fields = [bytes(b"".join(n)).decode() for n in s.attrs["MATLAB_fields"]]
        check(set(fields) == set(s.keys()), what + ": MATLAB_fields %s" % fields)
        number = lambda name: s[name][()].item() if s[name].attrs.get(
            "MATLAB_class") == b"double" else None
        for name, expected in (("TimeStep", wave.time_step), ("SampleCount", float(wave.count)),
                               ("RecordLength", wave.record_length), ("ProbeAtten", wave.probe),
                               ("VerticalScale", wave.vertical_scale)):
            same_bits(np.float64(number(name)), np.float64(expected),
                      "%s: settings.%s" % (what, name))
        check(text_of(s["Source"]) == wave.source, what + ": settings.Source")
        check(text_of(s["File"]) == wave.name, what + ": settings.File")
        truncated = s["SamplesTruncated"]
        check(truncated.attrs.get("MATLAB_class") == b"logical" and
              bool(truncated[()].item()) == wave.truncated, what + ": settings.SamplesTruncated")
        units = s["units"]
        check(text_of(units["time"]) == "s" and text_of(units["TimeStep"]) == "s",
              what + ": units of time")
        check(text_of(units["amplitude"]) == ("A" if wave.current else "V"),
              what + ": unit of amplitude")
        check(text_of(s["text"]["RecordLength"]) == "%f Points" % wave.record_length,
              what + ": text.RecordLength %r" % text_of(s["text"]["RecordLength"]))


def riff_chunks(path):
    """Every chunk of a RIFF file by id, LIST/INFO entries as 'INFO/ID'."""
    data = open(path, "rb").read()
    chunks = {"RIFF size": struct.unpack_from("<I", data, 4)[0], "form": data[8:12]}
    at = 12
    while at + 8 <= len(data):
        ident, size = data[at:at + 4].decode("latin-1"), struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if ident == "LIST" and body[:4] == b"INFO":
            inner = 4
            while inner + 8 <= len(body):
                sub, sub_size = body[inner:inner + 4].decode(), struct.unpack_from(
                    "<I", body, inner + 4)[0]
                chunks["INFO/" + sub] = body[inner + 8:inner + 8 + sub_size].rstrip(b"\0")
                inner += 8 + sub_size + (sub_size & 1)
        else:
            chunks[ident] = body
        at += 8 + size + (size & 1)
    chunks["file size"] = len(data)
    return chunks


def soxi(option, path):
    done = subprocess.run([SOXI, option, path], capture_output=True, text=True)
    return done.stdout.strip()


def check_wav(wave, path, what, version, volts):
    """By default the samples as read, as PCM of their width, which sox plays
    unclipped; with --wav-volts the table's floats."""
    rate = round(1.0 / wave.time_step)
    bits = 32 if volts else 8 * wave.width
    info = soundfile.info(path)
    subtype = "FLOAT" if volts else "PCM_%d" % bits
    check((info.samplerate, info.channels, info.frames, info.format, info.subtype) ==
          (rate, 1, wave.count, "WAV", subtype),
          "%s: soundfile info %s" % (what, (info.samplerate, info.channels, info.frames,
                                            info.format, info.subtype)))
    if volts:
        samples, _ = soundfile.read(path, dtype="float32")
        same_bits(samples, wave.amplitudes, what + ": soundfile samples")
    else:
        counts, _ = soundfile.read(path, dtype="int%d" % bits)
        check(np.array_equal(counts, wave.samples), what + ": soundfile counts")
    with soundfile.SoundFile(path) as f:
        settings = json.loads(f.comment)
        check(f.title == wave.name, what + ": title %r" % f.title)
        check(f.software.startswith("korvane-convert " + version), what + ": software %r" %
              f.software)
    check(settings["Time Step"]["value"] == wave.time_step, what + ": Time Step in the comment")
    check(settings["Sample Count"]["value"] == wave.count, what + ": Sample Count")
    check(settings["Source"]["text"] == wave.source, what + ": Source")
    check(settings["File"]["text"] == wave.name, what + ": File")
    check(settings["Samples Truncated"]["value"] == wave.truncated, what + ": Samples Truncated")
    check(settings["Sample Rate"]["value"] == rate and settings["Sample Rate"]["unit"] == "Hz",
          what + ": Sample Rate")
    check(settings["Sample Rate Rounded"]["value"] == (rate != 1.0 / wave.time_step),
          what + ": Sample Rate Rounded")
    step = settings["Amplitude Step"]["value"]
    check(step == wave.amplitude_step, what + ": Amplitude Step %r" % step)
    if not volts:  # the counts and the step give the table's amplitudes
        widened = wave.samples.astype(np.float32 if wave.width == 4 else np.float64)
        same_bits((widened.astype(np.float64) * step).astype(np.float32), wave.amplitudes,
                  what + ": counts x Amplitude Step")

    # sox reads no INFO chunk of a WAV file, but the rest; it prints the
    # rate with %g's six digits.
    check((soxi("-r", path), soxi("-c", path), soxi("-s", path), soxi("-b", path)) ==
          ("%g" % rate, "1", str(wave.count), str(bits)),
          "%s: soxi %s" % (what, [soxi(o, path) for o in ("-r", "-c", "-s", "-b")]))
    check(soxi("-e", path) == ("Floating Point PCM" if volts else "Signed Integer PCM"),
          what + ": soxi encoding %r" % soxi("-e", path))
    if not volts:  # played as it is: not one sample clipped, and no warning
        stat = subprocess.run([SOX, path, "-n", "stat"], capture_output=True, text=True)
        check(stat.returncode == 0 and "WARN" not in stat.stderr,
              what + ": sox stat: %s" % stat.stderr.strip())

    chunks = riff_chunks(path)
    check(chunks["form"] == b"WAVE" and chunks["RIFF size"] == chunks["file size"] - 8,
          what + ": RIFF header")
    tag, channels, header_rate, byte_rate, align, header_bits = struct.unpack_from(
        "<HHIIHH", chunks["fmt "])
    size = bits // 8
    check((tag, channels, header_rate, byte_rate, align, header_bits) ==
          (3 if volts else 1, 1, rate, size * rate, size, bits),
          what + ": fmt chunk %s" % ((tag, channels, header_rate, byte_rate, align, header_bits),))
    if volts:
        check(struct.unpack_from("<I", chunks["fact"])[0] == wave.count, what + ": fact chunk")
        same_bits(np.frombuffer(chunks["data"], dtype="<f4"), wave.amplitudes, what + ": data chunk")
    else:
        check(chunks["data"] == wave.samples.tobytes(), what + ": data chunk")
    check(json.loads(chunks["INFO/ICMT"].decode()) == settings, what + ": ICMT chunk")
    check(chunks["INFO/INAM"].decode() == wave.name, what + ": INAM chunk")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("make_large_wave")
    parser.add_argument("demo")
    parser.add_argument("--cli", required=True)
    parser.add_argument("--version", default="")
    parser.add_argument("--mat-with-limit", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="korvane-binary-") as work:
        inputs = [("demo", args.demo)]
        for name, sample_bytes, bits in (("rows10m.wfm", 20000000, 16), ("wide.wfm", 4000000, 32)):
            path = os.path.join(work, name)
            subprocess.run([args.make_large_wave, path, str(sample_bytes), str(bits)], check=True)
            inputs.append((name, path))
        for what, wave_path in inputs:
            wave = Wave(wave_path)
            print("%s: %d samples, time step %r" % (what, wave.count, wave.time_step))
            out = os.path.join(work, "out.mat")
            write(args, "mat", wave_path, out)
            check_mat5(wave, out, what + " mat", work)
            os.remove(out)
            # A Level 5 variable of at most 0 bytes: every file is MAT 7.3.
            subprocess.run([args.mat_with_limit, wave_path, out, "0"], check=True)
            check_mat73(wave, out, what + " mat 7.3")
            os.remove(out)
            for volts in (False, True):
                out = os.path.join(work, "out.wav")
                write(args, "wav", wave_path, out, *(["--wav-volts"] if volts else []))
                check_wav(wave, out, what + (" wav volts" if volts else " wav"), args.version,
                          volts)
                os.remove(out)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
