"""Writes test sets as SOFA files that libmysofa reads.

libmysofa 1.3.1 refuses every file that h5py 3.7 writes from scratch (each
dataset of such a file is an "unsupported format" to it, whatever the
library version bounds), but it reads a netCDF-made SOFA file whose values
are changed in place. So a test set is a copy of a template set (KEMAR's,
710 directions of 512 samples and two ears) with its responses, rate,
directions, receivers and delays overwritten: the shapes stay the template's.
"""
import shutil

import h5py
import numpy as np

TEMPLATE = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa"
DIRECTIONS = 710
LENGTH = 512


def read_sofa(path):
    """The impulse responses, rate and spherical positions of a set."""
    with h5py.File(path, "r") as f:
        return f["Data.IR"][:], float(f["Data.SamplingRate"][0]), f["SourcePosition"][:]


def _set_text(dataset, name, value):
    """Overwrites a fixed-length text attribute in place, keeping its type
    (size and padding) as netCDF wrote it."""
    attribute = h5py.h5a.open(dataset.id, name.encode())
    stored = attribute.dtype
    raw = value.encode()
    if len(raw) > stored.itemsize:
        raise ValueError("%s holds at most %d characters" % (name, stored.itemsize))
    # Written in the file's own type, so that HDF5 copies the bytes as they
    # are: netCDF fills such texts to the last byte, without a terminator.
    attribute.write(np.array(raw, dtype=stored), mtype=attribute.get_type())


def write_sofa(path, ir, rate, positions, position_type="spherical", receivers=None, delay=None,
               dimension_overrides=None):
    """ir: (710, 2, 512) impulse responses; positions: (710, 3), degrees and
    metres when spherical, metres when cartesian; receivers: (2, 3) metres;
    delay: (2,) samples. dimension_overrides: {"R": 1} makes the file claim
    another size of a dimension (for broken sets)."""
    ir = np.asarray(ir, dtype="f8")
    if ir.shape != (DIRECTIONS, 2, LENGTH):
        raise ValueError("a test set has the template's shape (710, 2, 512), not %s" % (ir.shape,))
    shutil.copyfile(TEMPLATE, path)
    with h5py.File(path, "r+") as f:
        f["Data.IR"][...] = ir
        f["Data.SamplingRate"][...] = [float(rate)]
        f["SourcePosition"][...] = np.asarray(positions, dtype="f8")
        _set_text(f["SourcePosition"], "Type", position_type)  # "spherical" or "cartesian"
        if receivers is not None:
            f["ReceiverPosition"][...] = np.asarray(receivers, dtype="f8").reshape(2, 3, 1)
        if delay is not None:
            f["Data.Delay"][...] = np.asarray(delay, dtype="f8").reshape(1, 2)
        for dim, size in (dimension_overrides or {}).items():
            name = f[dim].attrs["NAME"].decode()
            digits = len(name) - len(name.rstrip("0123456789"))
            _set_text(f[dim], "NAME", name[: len(name) - max(digits, 9)] + "%9d" % size)
