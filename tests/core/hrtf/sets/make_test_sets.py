#!/usr/bin/python3
"""Writes the fitter's test sets into a folder: rigid spherical heads of two
radii (an analytic model), KEMAR with its interaural delay scaled, KEMAR
resampled to 48 kHz, KEMAR made asymmetric, and broken files.

    make_test_sets.py OUTDIR
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sofa_writer import DIRECTIONS, LENGTH, TEMPLATE, read_sofa, write_sofa  # noqa: E402

SPEED_OF_SOUND = 343.0
SOURCE_DISTANCE = 1.4


def sphere_transfer(radius, hz, cosines):
    """Pressure on a rigid sphere from a point source SOURCE_DISTANCE away,
    relative to the free field at the centre (the classic series solution);
    `cosines` are those of the angles between source and ear. Time convention
    e^(j w t): a delay tau is e^(-j w tau). Computed in blocks of frequencies,
    each with as many terms as its highest frequency needs, so that the
    Hankel functions of the lowest ones do not overflow."""
    rho = SOURCE_DISTANCE / radius
    blocks = []
    for start in range(0, hz.size, 64):
        mu = 2 * np.pi * hz[start:start + 64] * radius / SPEED_OF_SOUND
        blocks.append(_sphere_block(mu, rho, cosines))
    return np.vstack(blocks)


def _sphere_block(mu, rho, cosines):
    terms = int(mu.max()) + 25

    def hankel(x):  # h_m = j_m - i y_m, m = 0 .. terms, by upward recurrence
        h = np.zeros((terms + 1, x.size), dtype=complex)
        h[0] = np.exp(-1j * x) * 1j / x
        h[1] = np.exp(-1j * x) * (1j / x**2 - 1 / x)
        for m in range(1, terms):
            h[m + 1] = (2 * m + 1) / x * h[m] - h[m - 1]
        return h

    outer = hankel(mu * rho)
    inner = hankel(mu)
    derivative = np.zeros_like(inner)
    derivative[1:] = inner[:-1] - (np.arange(1, terms + 1)[:, None] + 1) / mu * inner[1:]
    derivative[0] = -inner[1]
    m = np.arange(terms + 1)[:, None]
    series = (2 * m + 1) * outer / derivative * (-(rho / mu) * np.exp(1j * mu * rho))
    legendre = np.zeros((terms + 1, cosines.size))
    legendre[0] = 1
    legendre[1] = cosines
    for k in range(1, terms):
        legendre[k + 1] = ((2 * k + 1) * cosines * legendre[k] - k * legendre[k - 1]) / (k + 1)
    return series.T @ legendre  # (frequencies, directions)


def unit_vectors(positions):
    az = np.radians(positions[:, 0])
    el = np.radians(positions[:, 1])
    return np.stack([np.cos(el) * np.cos(az), np.cos(el) * np.sin(az), np.sin(el)], axis=1)


def sphere_set(radius, rate, length, positions):
    """Impulse responses of the sphere's two ears (on the interaural axis),
    delayed by 1 ms so that both are causal, faded out at their end."""
    size = 4096
    hz = np.fft.rfftfreq(size, 1.0 / rate)[1:]
    directions = unit_vectors(positions)
    ir = np.zeros((len(positions), 2, length))
    taper = np.clip((0.45 * rate - hz) / (0.1 * rate), 0, 1)  # off towards the Nyquist frequency
    for ear, axis in enumerate([1.0, -1.0]):
        h = sphere_transfer(radius, hz, directions[:, 1] * axis)
        spectrum = np.vstack([np.ones((1, len(positions))), h * (taper * np.exp(-2j * np.pi * hz * 1e-3))[:, None]])
        ir[:, ear, :] = np.fft.irfft(spectrum, size, axis=0)[:length].T
    fade = 0.5 + 0.5 * np.cos(np.linspace(0, np.pi, length // 8))
    ir[:, :, length - length // 8:] *= fade
    return ir


def fibonacci_grid(count):
    """Directions spread evenly over the sphere, as cartesian metres: a grid
    that holds none of the engine's loudspeaker directions exactly."""
    i = np.arange(count) + 0.5
    z = 1 - 2 * i / count
    azimuth = np.pi * (1 + 5**0.5) * i
    r = np.sqrt(1 - z * z)
    return SOURCE_DISTANCE * np.stack([r * np.cos(azimuth), r * np.sin(azimuth), z], axis=1)


def cartesian_to_spherical(xyz):
    r = np.linalg.norm(xyz, axis=1)
    return np.stack([np.degrees(np.arctan2(xyz[:, 1], xyz[:, 0])), np.degrees(np.arcsin(xyz[:, 2] / r)), r], axis=1)


def wrapped(azimuth):
    return (azimuth + 180.0) % 360.0 - 180.0


def fractional_delay(x, frames):
    """x (..., N) delayed by `frames` (any real) through its spectrum, padded
    so that nothing wraps."""
    n = x.shape[-1]
    size = 2 * n
    spectrum = np.fft.rfft(x, size, axis=-1)
    k = np.fft.rfftfreq(size)
    return np.fft.irfft(spectrum * np.exp(-2j * np.pi * k * frames), size, axis=-1)[..., :n]


def kemar_itd_scaled(ir, rate, positions, scale, pad=16):
    """Each ear moved by half the change of a spherical head's time
    difference (Woodworth's formula, radius 8.75 cm), so that the pair's
    time difference is `scale` times its own."""
    az = np.radians(wrapped(positions[:, 0]))
    el = np.radians(positions[:, 1])
    lateral = np.arcsin(np.clip(np.sin(az) * np.cos(el), -1, 1))
    itd = 0.0875 / SPEED_OF_SOUND * (lateral + np.sin(lateral))  # seconds, right ear later for a left source
    shift = (scale - 1.0) * itd * rate / 2.0
    padded = np.concatenate([np.zeros(ir.shape[:2] + (pad,)), ir, np.zeros(ir.shape[:2] + (pad,))], axis=2)
    out = np.empty_like(padded)
    for m in range(len(positions)):
        out[m, 0] = fractional_delay(padded[m, 0], -shift[m])
        out[m, 1] = fractional_delay(padded[m, 1], shift[m])
    return out[:, :, pad:pad + ir.shape[-1]]


def resampled(ir, rate, new_rate):
    """Band-limited resampling through the spectrum of a zero-padded block
    whose length suits both rates."""
    from fractions import Fraction
    ratio = Fraction(int(new_rate), int(rate))
    block = ratio.denominator * int(np.ceil(ir.shape[-1] * 1.15 / ratio.denominator))
    new_block = block * ratio.numerator // ratio.denominator
    spectrum = np.fft.rfft(ir, block, axis=-1)
    out = np.fft.irfft(spectrum, new_block, axis=-1) * (new_block / block)
    return out


def fitted_length(ir):
    """Cut or padded to the template's length."""
    out = np.zeros(ir.shape[:2] + (LENGTH,))
    n = min(LENGTH, ir.shape[-1])
    out[..., :n] = ir[..., :n]
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)  # noqa: E731

    ir, rate, positions = read_sofa(TEMPLATE)
    write_sofa(path("sphere-87mm-48k.sofa"), sphere_set(0.0875, 48000, LENGTH, positions), 48000, positions)
    cloud = fibonacci_grid(DIRECTIONS)
    write_sofa(path("sphere-60mm-96k.sofa"), sphere_set(0.060, 96000, LENGTH, cartesian_to_spherical(cloud)), 96000,
               cloud, position_type="cartesian")
    write_sofa(path("kemar-itd-75.sofa"), kemar_itd_scaled(ir, rate, positions, 0.75), rate, positions)
    write_sofa(path("kemar-48k.sofa"), fitted_length(resampled(ir, rate, 48000)), 48000, positions)
    # The right ear 1.5 dB louder and one sample later everywhere, its receiver listed first.
    uneven = ir.copy()
    uneven[:, 1, 1:] = ir[:, 1, :-1] * 10 ** (1.5 / 20)
    uneven[:, 1, 0] = 0
    write_sofa(path("kemar-uneven.sofa"), uneven[:, ::-1, :], rate, positions,
               receivers=[[0.0, -0.09, 0.0], [0.0, 0.09, 0.0]])

    # The right ear's broadband delay given apart, as Data.Delay, three samples longer than the left's.
    write_sofa(path("kemar-delayed.sofa"), ir, rate, positions, delay=[0.0, 3.0])

    # Broken files.
    with open(path("kemar-48k.sofa"), "rb") as f:
        good = f.read()
    corrupt = bytearray(good)
    corrupt[0:48] = bytes(range(48))  # the superblock
    for name, data in [("truncated.sofa", good[: len(good) * 6 // 10]), ("corrupt.sofa", bytes(corrupt)),
                       ("not-sofa.sofa", b"This is a text file, not a measured head.\n")]:
        with open(path(name), "wb") as f:
            f.write(data)
    high = positions.copy()
    high[:, 1] = 40.0 + (positions[:, 1] + 40.0) * 50.0 / 130.0  # from -40..90 to 40..90 degrees
    write_sofa(path("no-horizontal.sofa"), ir, rate, high)
    write_sofa(path("single-ear.sofa"), ir, rate, positions, dimension_overrides={"R": 1})
    write_sofa(path("rate-8k.sofa"), ir, 8000, positions)
    with_nan = ir.copy()
    with_nan[300, 1, 17] = np.nan
    write_sofa(path("not-a-number.sofa"), with_nan, rate, positions)
    silent = ir.copy()
    silent[np.abs(positions[:, 1]) < 0.01] = 0.0  # the horizontal ring
    write_sofa(path("silent.sofa"), silent, rate, positions)


if __name__ == "__main__":
    main()
