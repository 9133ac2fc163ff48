"""Ctrl-C in Python ends a long write, and leaves the earlier file as it was."""

import os
import signal
import subprocess
import sys
import time

import pytest

SHIM = os.environ.get("ORBIFORM_STALL_SHIM")
EARLIER = b" 2 ,\r\n 0 , 0 ,-1 ,\r\n 0 , 0 , 1 ,\r\n 0 ,\r\n"


def wait_for(path, child):
    # A gate, not a race: the child makes the file once held at its first write, and stays
    # held until the test lets it go.
    while not path.exists():
        assert child.poll() is None, child.stderr.read().decode()
        time.sleep(0.001)


@pytest.mark.skipif(not SHIM, reason="needs the stall shim (ORBIFORM_STALL_SHIM) to hold the write")
@pytest.mark.parametrize("name", ["DAZAZOVO.WLD", "s.obj", "s.ply"])
def test_ctrl_c_during_a_write_leaves_the_earlier_file(tmp_path, name):
    folder = tmp_path / "saved"
    gate = tmp_path / "gate"
    folder.mkdir()
    gate.mkdir()
    (folder / name).write_bytes(EARLIER)
    script = "import orbiform, sys; orbiform.write(sys.argv[1], 100, 400, 300, 3)"
    env = dict(
        os.environ,
        LD_PRELOAD=SHIM,
        WLD_STALL_AT="save",
        WLD_STALL_SAVE=str(folder),
        WLD_STALL_DIR=str(gate),
    )
    child = subprocess.Popen(
        [sys.executable, "-c", script, str(folder / name)], env=env, stderr=subprocess.PIPE
    )
    try:
        wait_for(gate / "held", child)
        child.send_signal(signal.SIGINT)
        (gate / "go").touch()
        _, errors = child.communicate(timeout=60)
    finally:
        child.kill()
    assert child.returncode == -signal.SIGINT, errors.decode()
    assert b"KeyboardInterrupt" in errors
    assert (folder / name).read_bytes() == EARLIER
    assert os.listdir(folder) == [name]
