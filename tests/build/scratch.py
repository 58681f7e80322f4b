"""What the build scripts' tests share: a scratch folder that goes at exit,
and files written into it with their folders."""
import atexit
import os
import shutil
import tempfile


def folder(prefix, parent=None):
    path = tempfile.mkdtemp(prefix=prefix, dir=parent)
    atexit.register(shutil.rmtree, path, True)
    return path


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)
