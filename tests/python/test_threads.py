"""korvane in a Python process: other threads run while samples are read,
progress comes on the calling thread, and Ctrl-C (or an exception from the
progress callback) stops a load or a conversion leaving no output."""

import _thread
import os
import signal
import threading
import time

import pytest

import korvane
from conftest import needs_compiled, wave_header


def test_other_threads_run_during_a_load(tmp_path):
    # 64 MiB of samples: long enough to load that a thread locked out by
    # the GIL would not count at all.
    path = tmp_path / "big.wfm"
    with open(path, "wb") as file:
        file.write(wave_header(bits=32))
        file.truncate(200 + (64 << 20))
    counted = [0]
    loading = threading.Event()
    done = threading.Event()

    def count():
        loading.wait()
        while not done.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        loading.set()
        before = counted[0]
        capture = korvane.load(path)
        during = counted[0] - before
    finally:
        done.set()
        counter.join()
    assert len(capture) == 16 << 20
    assert during > 1000, f"the other thread counted only {during} times during the load"


@needs_compiled
def test_progress_comes_on_the_calling_thread(tmp_path):
    path = tmp_path / "progress.wfm"
    with open(path, "wb") as file:
        file.write(wave_header(bits=16))
        file.truncate(200 + (16 << 20))
    seen = []
    korvane.convert(path, tmp_path / "progress.npz",
                    progress=lambda percent: seen.append((percent, threading.get_ident())))
    assert seen and seen[-1][0] == 100
    assert [percent for percent, _ in seen] == sorted(percent for percent, _ in seen)
    assert {thread for _, thread in seen} == {threading.get_ident()}


class SlowPipe:
    """A named pipe fed with a waveform over about a second: a load or a
    conversion from it is still running when it is interrupted."""

    def __init__(self, folder, chunks=50, chunk_bytes=1 << 16):
        self.path = folder / "slow.wfm"
        os.mkfifo(self.path)
        self.thread = threading.Thread(target=self.feed, args=(chunks, chunk_bytes))
        self.thread.start()

    def feed(self, chunks, chunk_bytes):
        with open(self.path, "wb", buffering=0) as pipe:
            pipe.write(wave_header(bits=16))
            for _ in range(chunks):
                try:
                    pipe.write(b"\x01\x02" * (chunk_bytes // 2))
                except BrokenPipeError:
                    return
                time.sleep(0.02)

    def join(self):
        self.thread.join()


def interrupt_soon():
    timer = threading.Timer(0.2, _thread.interrupt_main)
    timer.start()
    return timer


@pytest.mark.parametrize("call", [
    "load",
    pytest.param("convert npz", marks=needs_compiled),  # copied from the pipe first, then written
    pytest.param("convert csv", marks=needs_compiled),  # written as the pipe is read
    pytest.param("convert table", marks=needs_compiled),
])
def test_ctrl_c_stops_cleanly(tmp_path, call):
    inputs = tmp_path / "in"
    outputs = tmp_path / "out"
    inputs.mkdir()
    outputs.mkdir()
    pipe = SlowPipe(inputs)
    timer = interrupt_soon()
    try:
        with pytest.raises(KeyboardInterrupt):
            if call == "load":
                korvane.load(pipe.path)
            else:
                format_name = call.split()[1]
                korvane.convert(pipe.path, outputs / f"slow.{format_name}", format=format_name)
    finally:
        timer.cancel()
        pipe.join()
    assert os.listdir(outputs) == [], "an interrupted conversion left its output"


@needs_compiled
def test_an_exception_from_progress_stops_the_conversion(tmp_path):
    class Stop(Exception):
        pass

    def progress(percent):
        if percent > 0:
            raise Stop

    pipe = SlowPipe(tmp_path)
    output = tmp_path / "out.npz"
    try:
        with pytest.raises(Stop):
            korvane.convert(pipe.path, output, progress=progress)
    finally:
        pipe.join()
    assert not output.exists()


def ctrl_c_soon():
    """A real SIGINT to the main thread, as a terminal's Ctrl-C: it also
    breaks a system call that waits (interrupt_main would not)."""
    main = threading.main_thread().ident
    timer = threading.Timer(0.2, signal.pthread_kill, args=(main, signal.SIGINT))
    timer.start()
    return timer


# Calls that would wait forever: a named pipe that never gets a writer, an
# endless device counted to its end.
ENDLESS = [
    ("load", "fifo", {}),
    ("info", "fifo", {}),
    ("open_raw", "fifo", {}),
    ("info", "/dev/zero", {"whole": True}),
    ("open_raw", "/dev/zero", {"whole": True}),
    pytest.param("convert", "fifo", {}, marks=needs_compiled),
    pytest.param("convert", "/dev/zero", {"whole": True, "format": "csv"}, marks=needs_compiled),
]


def _ids(case):
    values = case.values if hasattr(case, "values") else case
    return f"{values[0]} {values[1]}"


@pytest.mark.parametrize("call,source,options", ENDLESS, ids=[_ids(c) for c in ENDLESS])
def test_ctrl_c_ends_a_call_that_would_wait_forever(tmp_path, call, source, options):
    path = source
    if source == "fifo":
        path = tmp_path / "no-writer.wfm"
        os.mkfifo(path)
    arguments = [path] + ([tmp_path / "out.csv"] if call == "convert" else [])
    timer = ctrl_c_soon()
    try:
        with pytest.raises(KeyboardInterrupt):
            getattr(korvane, call)(*arguments, **options)
    finally:
        timer.cancel()
    assert not (tmp_path / "out.csv").exists()
