"""sr, read by sigrok-cli (see exports_check.py); PulseView draws the demo
into PICTURE_DIR/demo-pulseview.png when it, Xvfb and ImageMagick's import
are installed."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import zipfile

import numpy as np

FORMAT = "sr"
READERS = ["sigrok-cli"]


def sigrok(*arguments, check=True):
    return subprocess.run(["sigrok-cli"] + list(arguments), capture_output=True, check=check,
                          timeout=600).stdout


def wav_floats(data):
    """The float32 samples of the WAV that sigrok-cli's wav output writes."""
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if kind == b"data":
            return np.frombuffer(data[at + 8:], dtype="<f4")
        at += 8 + size
    return np.zeros(0, dtype="<f4")


def check(context, wave, output, reference):
    what = "sr " + reference.name
    count = len(reference.amplitudes)
    rate = round(1 / reference.time_step)
    shown = sigrok("-i", output, "--show").decode()
    context.check("Samplerate: %d\n" % rate in shown, "%s: samplerate %d in %r" % (what, rate, shown))
    context.check("- %s: analog\n" % reference.source in shown,
                  "%s: channel %s in %r" % (what, reference.source, shown))
    context.check("Analog sample count: %d\n" % count in shown, "%s: sample count" % what)
    # sigrok's own wav output passes its floats on untouched.
    context.same_bits(wav_floats(sigrok("-i", output, "-O", "wav")), reference.amplitudes,
                      what + " amplitude (sigrok-cli -O wav)")
    if count < 100000:
        # sigrok-cli 0.7.2 ends its analog output with status 1 and a GLib
        # assertion, for the sessions it writes itself too: its text counts.
        lines = sigrok("-i", output, "-O", "analog", check=False).decode().splitlines()
        values = [line for line in lines if line.startswith(reference.source + ": ")]
        context.check(len(values) == count, "%s: -O analog shows %d values" % (what, len(values)))

    with zipfile.ZipFile(output) as archive:
        names = archive.namelist()
        chunks = [n for n in names if n.startswith("analog-1-1-")]
        context.check(chunks == ["analog-1-1-%d" % (i + 1) for i in range(len(chunks))],
                      "%s: chunks in order (%s...)" % (what, chunks[:3]))
        context.check(archive.read("version") == b"2", what + ": version 2")
        metadata = archive.read("metadata").decode()
        settings = json.loads(archive.read("settings.json"))
    exact = 1 / reference.time_step
    rounded = exact != rate
    context.check(settings.get("Sample Rate", {}).get("value") == rate, what + ": Sample Rate")
    context.check(settings.get("Sample Rate Rounded", {}).get("value") is rounded,
                  "%s: Sample Rate Rounded %s" % (what, settings.get("Sample Rate Rounded")))
    context.check(("rounded" in metadata) == rounded, "%s: metadata says rounded: %r" %
                  (what, metadata))
    context.settings_agree(settings, reference, what)


def trace_columns(picture):
    """How many columns of the picture hold PulseView's analog trace colour
    (196, 160, 0), the line being anti-aliased: the trace crosses the plot,
    while the channel's label alone covers a few dozen."""
    text = subprocess.run(["convert", picture, "txt:-"], capture_output=True, text=True,
                          check=True).stdout
    columns = set()
    for match in re.finditer(r"^(\d+),\d+: \((\d+),(\d+),(\d+)", text, re.MULTILINE):
        x, red, green, blue = map(int, match.groups())
        if abs(red - 196) + abs(green - 160) + blue < 60:
            columns.add(x)
    return len(columns)


# How long PulseView may take to show its window and draw the trace on a
# busy machine; the screen is looked at every half second meanwhile.
DRAWING_SECONDS = 120


def start_display():
    """Xvfb on a free display (it picks one itself and writes its number to
    the pipe): (process, ":N"), or (process, ":") when it did not start."""
    readable, writable = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writable), "-screen", "0", "1280x800x24",
                               "-nolisten", "tcp"], pass_fds=(writable,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writable)
    with os.fdopen(readable) as pipe:
        return server, ":" + pipe.readline().strip()


def stop(process):
    """Ends a process that may still run: politely, then for sure."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def draw_session(session, environment, picture, log):
    """Starts PulseView on the session and waits until its window shows the
    trace across the plot, taking a screenshot into PICTURE each time: None
    then, else why not (with what PulseView said on stderr)."""
    viewer = subprocess.Popen(["pulseview", "-i", session], env=environment,
                              stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.monotonic() + DRAWING_SECONDS
    seen = "no PulseView window appeared"
    try:
        while time.monotonic() < deadline:
            if viewer.poll() is not None:
                seen = "PulseView ended with status %d (%s)" % (viewer.returncode, seen)
                break
            shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "PulseView"],
                                   env=environment, capture_output=True).returncode == 0
            if shown:
                subprocess.run(["import", "-window", "root", picture], env=environment,
                               check=True, timeout=60)
                columns = trace_columns(picture)
                if columns > 400:
                    return None
                seen = ("its window showed the trace across %d columns only" % columns if columns
                        else "its window showed no trace")
            time.sleep(0.5)
        else:
            seen += " within %d s" % DRAWING_SECONDS
    finally:
        stop(viewer)
    log.seek(0)
    said = log.read().decode(errors="replace").strip().splitlines()
    return "%s; its stderr ended: %s" % (seen, " | ".join(said[-10:]) or "(nothing)")


def pictures(context, demo):
    """PulseView showing the demo capture, kept to be looked at."""
    tools = [shutil.which(t) for t in ("pulseview", "Xvfb", "xdotool", "import", "convert")]
    if None in tools:
        print("SKIP PulseView picture: pulseview, Xvfb, xdotool or ImageMagick is not installed")
        return
    session = os.path.join(context.work, "demo.sr")
    context.run("-q", "-f", "sr", demo, "-o", session)
    runtime = os.path.join(context.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    server, display = start_display()
    environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                       HOME=context.work, XDG_CONFIG_HOME=os.path.join(context.work, "config"),
                       XDG_RUNTIME_DIR=runtime)
    picture = os.path.join(context.picture_dir, "demo-pulseview.png")
    try:
        if not context.check(display != ":", "Xvfb started"):
            return
        # PulseView 0.4.2 aborts now and then while it loads a session (an
        # assertion on the view's time extents, when the view is updated
        # between making the trace's segment and adding its first samples;
        # more often on a loaded machine): one that ended before it drew
        # gets another try, up to five, and why each try failed is shown.
        tries = 5
        for attempt in range(1, tries + 1):
            with tempfile.TemporaryFile() as log:
                problem = draw_session(session, environment, picture, log)
            if problem is None or "PulseView ended" not in problem or attempt == tries:
                break
            print("PulseView, try %d: %s" % (attempt, problem))
        if context.check(problem is None, "PulseView drew the demo session: %s" % problem):
            print("PulseView picture: %s (the trace across %d columns)" %
                  (picture, trace_columns(picture)))
    finally:
        stop(server)
