"""A resource folder of a test's own: a copy of the build tree's resources whose Decoders/
folder holds only the decoders the test puts there."""

import os
import shutil
import stat


def resources_without_decoders(work):
    """Copies the resources into work/resources; returns (resources, decoders) folders."""
    resources = os.path.join(work, "resources")
    shutil.copytree(os.environ["NIVO_RESOURCES_DIR"], resources, symlinks=True)
    decoders = os.path.join(resources, "Decoders")
    shutil.rmtree(decoders)
    os.mkdir(decoders)
    return resources, decoders


def write_decoder(decoders, file_name, text):
    """Writes an executable decoder script into the decoder folder."""
    path = os.path.join(decoders, file_name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)
    return path


# Settings that keep a run of the program on loopback: the satellite pictures of the three
# places come from public hosts (the test run refuses any lookup beyond loopback).
OFFLINE = ["--set", "imageryOn1=NO", "--set", "imageryOn2=NO", "--set", "imageryOn3=NO"]
