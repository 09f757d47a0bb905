#!/usr/bin/python3
"""A plain, sample-by-sample model of the matrix decoder, written from the
description of its behaviour alone, used to produce reference outputs that
the C++ engine must reproduce within rounding.

Run:  /usr/bin/python3 decoder_model.py > ../ModelReference.inc
"""

SAT = 0.999969
G0 = 0.06961370028


def sat(x):
    if x > 1.0:
        return SAT
    if x < -1.0:
        return -1.0
    return x


def exp2s(x):
    if x <= -1:
        return 1.52587890625e-05
    if x >= 0:
        return SAT
    y = 16.0 * x
    n = int(-y)
    if n + y >= 0:
        n -= 1
    r = n + y
    p = 0.6715729 * r + 0.999969 + 0.1715729 * r * r
    for _ in range(n):
        p *= 0.5
    return SAT if p > 1 else (-1.0 if p < -1 else p)


def log2s(x):
    if x >= SAT:
        return 0.0
    if x <= 1.52587890625e-05:
        return -1.0
    n = 0
    while x < 0.5:
        x *= 2.0
        n += 1
    p = 0.25 * (0.99642469 * x + (-0.6654749) + (-0.3309498) * x * x) - 0.0625 * n
    return SAT if p > 1 else (-1.0 if p < -1 else p)


class Biquad:
    def __init__(self):
        self.y1 = self.y2 = self.x1 = self.x2 = 0.0

    def run(self, c, x):
        a1, a2, b0, b1, b2 = c
        y = sat(b0 * x + b1 * self.x1 + b2 * self.x2 - a1 * self.y1 - a2 * self.y2)
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


class OnePole:
    def __init__(self):
        self.y1 = self.x1 = 0.0

    def run(self, c, x):
        a1, b0, b1 = c
        y = sat(b0 * x - a1 * self.y1 + b1 * self.x1)
        self.x1, self.y1 = x, y
        return y


SURR_LP = [
    (-0.230396253, 0.18097223, 0.237643994, 0.475287989, 0.237643994),
    (-0.680740702, 0.254714569, 0.143493467, 0.286986934, 0.143493467),
    (-0.779970626, 0.28124186, 0.125317809, 0.250635617, 0.125317809),
    (-1.067263705, 0.380658827, 0.07834878, 0.156697561, 0.07834878),
    (-1.312564504, 0.49457101, 0.045501627, 0.091003253, 0.045501627),
    (-1.366407817, 0.523524747, 0.039279233, 0.078558465, 0.039279233),
    (-1.650218185, 0.702875723, 0.013164385, 0.026328769, 0.013164385),
    (-1.67827767, 0.72329535, 0.01125442, 0.02250884, 0.01125442)]
DET_LP = [
    (1.318972591, 0.500956233, 0.352491103, 0.704982206, 0.352491103),
    (0.411880695, 0.208514226, 0.202549365, 0.40509873, 0.202549365),
    (0.226534312, 0.187758256, 0.176786571, 0.353573142, 0.176786571),
    (-0.293956377, 0.193897169, 0.112492599, 0.224985198, 0.112492599),
    (-0.731156361, 0.273567772, 0.067801426, 0.135602853, 0.067801426),
    (-0.827451473, 0.300796656, 0.059168148, 0.118336296, 0.059168148),
    (-1.342683423, 0.513464913, 0.021347686, 0.042695373, 0.021347686),
    (-1.394542998, 0.541844199, 0.01841265, 0.0368253, 0.01841265)]
DET_EMPH = [
    (-1.673334673, 0.678114619, 0.890609982, -1.675724646, 0.785114664),
    (-1.752862449, 0.755497064, 0.917156803, -1.754179756, 0.837022953),
    (-1.770839276, 0.773085703, 0.923165903, -1.771962489, 0.848796586),
    (-1.823501028, 0.82480186, 0.940785605, -1.824151444, 0.883365839),
    (-1.869018856, 0.869720761, 0.956033885, -1.869369809, 0.913335923),
    (-1.879070129, 0.879665777, 0.959403258, -1.879367953, 0.919964695),
    (-1.9324768, 0.932658209, 0.977319115, -1.932567504, 0.95524839),
    (-1.937806014, 0.937959563, 0.979108019, -1.937882788, 0.95877477)]
SHELF = [
    (-0.469243185, 0.689342225, -0.15858541), (-0.594419751, 0.662874807, -0.257294558),
    (-0.622688391, 0.656897666, -0.279586058), (-0.706004206, 0.639281314, -0.34528552),
    (-0.779111709, 0.623823414, -0.402935123), (-0.79544753, 0.620369357, -0.415816887),
    (-0.883748672, 0.601698904, -0.485447576), (-0.89271831, 0.599802357, -0.492520667)]
ENV = [(3.9062e-05, 0.999960938), (2.8344e-05, 0.999971656), (2.6041e-05, 0.999973959),
       (1.9531e-05, 0.999980469), (1.4172e-05, 0.999985828), (1.3021e-05, 0.999986979),
       (7.086e-06, 0.999992914), (6.51e-06, 0.99999349)]
SMOOTH = [(0.095162582, 0.904837418), (0.069992249, 0.930007751), (0.064493015, 0.935506985),
          (0.048770575, 0.951229425), (0.035630905, 0.964369095), (0.0327839, 0.9672161),
          (0.01797704, 0.98202296), (0.016528546, 0.983471454)]
STEP = [4.013247850000001e-06, 2.9121072834467128e-06, 2.6754985666666676e-06, 2.0066239250000007e-06,
        1.4560536417233564e-06, 1.3377492833333338e-06, 7.280268208616782e-07, 6.688746416666669e-07]
HOLD = [240000, 330750, 360000, 480000, 661500, 720000, 1323000, 1440000]
DELAY = [320, 440, 480, 640, 882, 960, 1764, 1920]

SET0 = [
    [0.37, 0, 0.262, 0.262, 0, 0.37, 0.2685, -0.2685, 0.2685, -0.2685],
    [0.16, 0, -0.27, 0, 0, 0, -0.273, 0, -0.273, 0],
    [0, 0, 0, -0.27, 0, 0.16, 0, 0.273, 0, 0.273],
    [-0.19055, -0.19055, 0.1125, 0.1125, -0.19055, -0.19055, 0, 0, 0, 0],
    [-0.19055, 0.19055, 0, 0, 0.19055, -0.19055, 0, 0, 0, 0],
    [0] * 10, [0] * 10]
SET1 = [
    [0.37, 0, 0.262, 0.262, 0, 0.37, 0.38, -0.085, -0.085, 0.38],
    [0.16, 0, -0.27, 0, 0, 0, -0.386, 0, 0.096, 0],
    [0, 0, 0, -0.27, 0, 0.16, 0, 0.096, 0, -0.386],
    [-0.19065, -0.19065, 0.112, 0.112, -0.19065, -0.19065, -0.1465, -0.1465, -0.1465, -0.1465],
    [-0.19245, 0.19245, 0, 0, 0.19245, -0.19245, 0.03485, -0.03485, -0.03485, 0.03485],
    [-0.1425, 0.1425, 0, 0, 0, 0, 0.1755, -0.1755, 0.185, -0.185],
    [0, 0, 0, 0, 0.1425, -0.1425, -0.185, 0.185, -0.1755, 0.1755]]
SET2 = [list(t) for t in SET1]
SET2[1][6] = 0.127
SET2[2][9] = 0.127
SET3 = [
    [0.37, 0, 0.262, -0.262, 0, 0.37, 0.38, 0.085, 0.085, 0.38],
    [0.16, 0, -0.27, 0, 0, 0, -0.386, 0, -0.096, 0],
    [0, 0, 0, 0.27, 0, 0.16, 0, -0.096, 0, -0.386],
    [-0.19245, -0.19245, 0, 0, -0.19245, -0.19245, 0.03485, 0.03485, 0.03485, 0.03485],
    [-0.19065, 0.19065, 0.112, -0.112, 0.19065, -0.19065, -0.1465, 0.1465, 0.1465, -0.1465],
    [-0.1425, -0.1425, 0, 0, 0, 0, 0.1755, 0.1755, -0.185, -0.185],
    [0, 0, 0, 0, -0.1425, -0.1425, -0.185, -0.185, 0.1755, 0.1755]]
SETS = [SET0, SET1, SET2, SET3]
LAYOUT = [0xA000, 0x4000, 0xA000, 0xE000, 0xB000, 0xF000, 0xB800, 0xF800, 0xFA00, 0xFB00] + [0] * 6
DIM = [(0.8125, -0.1875), (0.875, -0.125), (0.9375, -0.0625), (0.999969, 0),
       (0.9375, 0.0625), (0.875, 0.125), (0.8125, 0.1875)]
WIDTH = [0, 0.35511, 0.46947, 0.58779, 0.80902, 0.88295, 0.93483, 0.999969]


class Model:
    def __init__(self):
        self.marker = 0
        # The engine leaves these open after a reset; the C++ engine starts
        # them as mode 1 does.
        self.abOff, self.sf, self.tset = 0, 0, 1
        self.fade = 0.0

    def reset(self):
        self.marker = 2097
        self.cL = self.cR = self.cC = self.cS = 0.0707106781
        self.sX = self.sY = self.back = self.bSide = self.bRear = 0.0
        self.dLL, self.dLE, self.dRL, self.dRE = Biquad(), Biquad(), Biquad(), Biquad()
        self.slp = Biquad()
        self.shelf = [OnePole() for _ in range(4)]
        self.env = [0.0, 0.0, 0.0, 0.0]
        self.lr = self.cs = 0.0
        self.hold = 0
        self.ring = [0.0] * 2048
        self.pos = 0
        self.gL = self.gR = 0.707106781
        self.coef = [0.0] * 10
        self.step = [0.0] * 10
        self.abOff, self.sf, self.tset = 0, 0, 1

    def configure(self, modeWord, flags, gain=1.0):
        if self.marker != 2097:
            self.reset()
        self.oc = modeWord & 15
        self.mode = (modeWord >> 5) & 15
        self.ri = (modeWord >> 12) & 7
        self.dimIdx, self.dim, self.rp, self.pan, self.cw, self.inv = 3, 7, 0, 0, 0, 0
        self.gain = gain
        fb = lambda b: (flags >> b) & 1
        m = self.mode
        if m == 0:
            self.abOff, self.sf, self.tset = 0, 2, 0
        elif m == 1:
            self.abOff, self.sf, self.tset = 0, 0, 1
        elif m == 2:
            self.abOff, self.sf, self.tset = 1, 1, 1
            self.pan, self.cw, self.dim, self.inv = fb(3), (flags >> 4) & 7, (flags >> 8) & 15, fb(12)
        elif m == 3:
            self.abOff, self.sf, self.tset = 0, 0, 1
            self.inv = fb(12)
            self.rp = 1
        elif m == 4:
            self.abOff, self.sf, self.tset = 1, 1, 1
            self.gain *= 0.79
        elif m == 5:
            self.abOff, self.sf, self.tset = 1, 0, 1
            self.oc = 3
        elif m == 7:
            self.abOff, self.sf, self.tset = fb(0), fb(1), 1
            self.rp, self.pan, self.cw, self.dim = fb(2), fb(3), (flags >> 4) & 7, (flags >> 8) & 15
        elif m == 8:
            self.oc, self.inv = 3, 1
        elif m == 9:
            self.abOff, self.sf, self.tset = 1, 0, 1
            self.oc = 6
        elif m == 10:
            self.oc, self.inv = 7, 1
        if self.inv == 1:
            self.rp, self.tset, self.abOff, self.pan, self.sf, self.dim = 0, 3, 1, 0, 0, 7
        d = self.dim
        if d < 4:
            self.dimIdx, self.sf, self.fade = 3 - d, 0, 0.25 * d
        elif d > 10:
            self.fade, self.dimIdx = 0.25 * (d - 10), 17 - d
        else:
            self.dimIdx = d - 4
        self.spread, self.keepC = WIDTH[self.cw], WIDTH[7 - self.cw]
        self.ocls = 7 if self.oc == 8 else (8 if self.oc == 9 else 6)
        if self.abOff == 1:
            self.gL = self.gR = 0.707106781
        if self.sf != 1:
            self.shelf = [OnePole() for _ in range(4)]
        if self.sf != 2:
            self.slp = Biquad()
        if self.pan == 1:
            self.tset = 2
        self.tab = SETS[self.tset]

    def block(self, ins):
        """ins: 8 (l, r) pairs; returns 8 lists of 8 slot values (None = not written)."""
        ri = self.ri
        fr = []
        for l, r in ins:
            fr.append([sat(l * self.gL), sat(r * self.gR)])
        if self.dimIdx != 3:
            c, s = DIM[self.dimIdx]
            fr = [[sat(c * l + s * r), sat(c * r + s * l)] for l, r in fr]
        dl = [p[0] for p in fr]
        dr = [p[1] for p in fr]
        dl = [self.dLL.run(DET_LP[ri], x) for x in dl]
        dl = [self.dLE.run(DET_EMPH[ri], x) for x in dl]
        dr = [self.dRL.run(DET_LP[ri], x) for x in dr]
        dr = [self.dRE.run(DET_EMPH[ri], x) for x in dr]
        ein, ekeep = ENV[ri]
        for l, r in zip(dl, dr):
            c = sat(0.5 * l + 0.5 * r)
            s = sat(0.5 * r - 0.5 * l)
            xs = [sat(l - l * self.cL), sat(r - r * self.cR), sat(c - c * self.cC), sat(s - s * self.cS)]
            self.env = [sat(ein * abs(x) + ekeep * e) for x, e in zip(xs, self.env)]
        flat = [v for p in fr for v in p]
        for i in range(16):
            self.ring[(self.pos + DELAY[ri]) % 2048] = flat[i]
            flat[i] = self.ring[self.pos]
            self.pos = (self.pos + 1) % 2048
        outs = []
        for k in range(8):
            L, R = flat[2 * k], flat[2 * k + 1]
            c = self.coef
            o = [0.0] * 8
            o[0] = sat(2 * (L * c[0] + R * c[1]))
            o[1] = sat(2 * (L * c[2] + R * c[3]))
            o[2] = sat(2 * (L * c[4] + R * c[5]))
            E = L * c[6] + R * c[7]
            F = L * c[8] + R * c[9]
            if self.ocls == 6:
                o[3] = sat(2 * E)
                o[4] = sat(-2 * F) if self.rp == 1 else sat(2 * F)
            else:
                if self.ocls == 7:
                    u = 0.51582216507231 * (E - F)
                    if self.rp == 1:
                        F = -F
                    t = 0.0
                else:
                    if self.rp == 1:
                        F = -F
                    u = 0.74989420933246 * E
                    t = 0.74989420933246 * F
                    E = 0.81752303794365 * E
                    F = 0.81752303794365 * F
                if self.back > 0:
                    E *= self.bSide
                    F *= self.bSide
                    u *= self.bRear
                    t *= self.bRear
                o[3], o[4], o[6], o[7] = sat(2 * E), sat(2 * F), sat(2 * u), sat(2 * t)
            for i in range(10):
                self.coef[i] = sat(self.coef[i] + self.step[i])
            outs.append(o)
        if self.sf == 2:
            for o in outs:
                o[3] = self.slp.run(SURR_LP[ri], o[3])
                o[4] = o[3]
                if self.ocls == 7:
                    o[6] = 0.0
                if self.ocls == 8:
                    o[6] = o[7] = 0.0
        elif self.sf == 1 and self.pan == 0:
            for j, slot in enumerate((3, 4, 6, 7)):
                for o in outs:
                    o[slot] = self.shelf[j].run(SHELF[ri], o[slot])
        word = LAYOUT[self.oc]
        res = []
        for o in outs:
            res.append([sat(self.gain * o[k]) if word & (1 << (15 - k)) else None for k in range(8)])
        return res

    def steer(self):
        f, d, inv, ri = self.fade, self.dim, self.inv == 1, self.ri
        lv = [sat(0.795683 * log2s(sat(e + 1.5556349182e-05))) for e in self.env]

        def clamp(x):
            return -1.0 if x <= -1 else (SAT if x >= SAT else x)

        def shape(x):
            if abs(x) < 0.240714:
                x = 2.871432 * x
            elif x > 0:
                x = 0.406707 * x + 0.593293
            else:
                x = 0.406707 * x - 0.593293
            return sat(x)

        m = shape(clamp(128 * (lv[0] - lv[1])))
        o = shape(clamp(128 * (lv[2] - lv[3])))
        si, sk = SMOOTH[ri]
        self.lr = sat(si * m + sk * self.lr)
        self.cs = sat(si * o + sk * self.cs)
        t, u = self.lr, self.cs
        v = sat(-0.2375 * t)
        self.cL = exp2s(sat(-0.24 - v))
        self.cR = exp2s(sat(v - 0.24))
        w = sat(-0.2375 * u)
        self.cC = exp2s(sat(-0.24 - w))
        self.cS = exp2s(sat(w - 0.24))
        self.back = max(0.0, -u - abs(0.75 * t)) if (u < 0 and self.mode != 0) else 0.0
        b = self.back
        self.bSide = 0.27321725755621 * b * b - 0.87511008700272 * b + 1
        self.bRear = 0.02977700638048 * b * b + 0.22914840541369 * b + 1
        D = sat(0.79 * u)
        if inv:
            D = -D
        P = 0.7255 * max(D, -t)
        Q = 0.7255 * max(D, t)
        P = sat(P) if P < 0 else 0.0
        Q = sat(Q) if Q < 0 else 0.0

        def h(x):
            return sat(1.21927 * (exp2s(sat(sat(-0.15415 * x * 2) - 0.15415)) - 0.1798371156511683))

        self.sX, self.sY = h(P), h(Q)
        if self.pan == 1:
            self.sX = self.sY = 0.0
        if self.mode == 4:
            self.cL = self.cR = self.cC = self.cS = self.sX = self.sY = 0.0
        savedC = savedS = 0.0
        if d < 4:
            savedC, savedS = self.cC, self.cS
            self.cS *= f * f
            self.cC *= f * f
            self.sX *= f
            self.sY *= f
        elif d > 10:
            savedS = self.cS
            self.cS *= (1 - f)
            self.sX *= (1 - f)
            self.sY *= (1 - f)
        if self.oc == 3:
            if inv:
                savedC = self.cC
                self.cC = min(self.cC, G0)
            else:
                savedS = self.cS
                self.cS = min(self.cS, G0)
            self.sX = self.sY = 0.0
        tb = self.tab
        gains = [self.cL, self.cR, self.cC, self.cS, self.sX, self.sY]
        T = []
        for i in range(10):
            acc = tb[0][i]
            for g, table in zip(gains, tb[1:]):
                acc += g * table[i]
            T.append(sat(acc))
        if self.oc == 3:
            g = (savedC if inv else savedS) - 0.20884110084
            if g > 0:
                T[0] = sat(T[0] + 0.185 * g)
                T[5] = sat(T[5] + 0.185 * g)
        if not (LAYOUT[self.oc] & (1 << 14)):
            U, V = 0.707106781 * T[2], 0.707106781 * T[3]
            T[0] = sat(T[0] + U)
            T[1] = sat(T[1] + V)
            if inv:
                T[4], T[5] = sat(T[4] - U), sat(T[5] - V)
            else:
                T[4], T[5] = sat(T[4] + U), sat(T[5] + V)
            T[2] = T[3] = 0.0
        if self.cw != 0 or d < 4 or d > 10:
            sp, kp = self.spread, self.keepC
            if inv and self.oc == 6:
                T[0] = sat(T[0] + sp * T[6])
                T[1] = sat(T[1] + sp * T[7])
                T[4] = sat(T[4] + sp * T[8])
                T[5] = sat(T[5] + sp * T[9])
                for i in range(6, 10):
                    T[i] = sat(kp * T[i])
            else:
                if d < 4:
                    T[6] = sat(0.941559724 * T[0] - 0.871668312 * T[2] + T[6])
                    T[7] = f * T[7]
                    T[8] = f * T[8]
                    T[9] = sat(0.941559724 * T[5] - 0.871668312 * T[3] + T[9])
                g = 0.271240572 * sp * (self.cC - G0)
                for i in (0, 1, 4, 5):
                    T[i] = sat(T[i] + g)
                T[2] = sat(kp * T[2])
                T[3] = sat(kp * T[3])
                if d < 4:
                    T[0] = f * f * T[0]
                    T[5] = f * f * T[5]
                    T[1] = f * T[1]
                    T[4] = f * T[4]
                    T[2] = (2 - f) * f * T[2]
                    T[3] = (2 - f) * f * T[3]
                elif d > 10:
                    T6 = T[6:10]
                    T[0] = sat(T[0] + f * T6[0] / 3)
                    T[1] = sat(T[1] + f * T6[1] / 3)
                    T[4] = sat(T[4] + f * T6[2] / 3)
                    T[5] = sat(T[5] + f * T6[3] / 3)
                    for i in range(6, 10):
                        T[i] = T[i] * (1 - f * f)
        if self.oc == 3:
            for i in range(6, 10):
                T[i] = 0.0
        self.step = [sat(0.125 * (T[i] - self.coef[i])) for i in range(10)]
        if self.oc == 3:
            if inv:
                self.cC = savedC
            else:
                self.cS = savedS
        if d < 4:
            self.cC, self.cS = savedC, savedS
        elif d > 10:
            self.cS = savedS
        if self.abOff == 0:
            stp = STEP[ri]
            if u >= 0.87515:
                if t > 0.00084 and self.gL > 0.546576867:
                    self.gL -= stp
                    self.gR += stp
                    self.hold = HOLD[ri]
                else:
                    if t < -0.00084 and self.gR > 0.546576867:
                        self.gR -= stp
                        self.gL += stp
                    self.hold = HOLD[ri]
            else:
                if self.hold != 0:
                    self.hold -= 1
                elif self.gL > self.gR:
                    self.gL -= stp
                    self.gR += stp
                elif self.gR > self.gL:
                    self.gR -= stp
                    self.gL += stp


class Noise:
    """A 32-bit linear congruential generator; exact in every language."""

    def __init__(self, seed):
        self.s = seed

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.s >> 8) / 8388608.0 - 1.0  # [-1, 1)


# name, modeWord, flagsWord, blocks, segments of (blocks, aL, bL, aR, bR)
# with l = aL*n1 + bL*n2, r = aR*n1 + bR*n2.
SCENARIOS = [
    ("MovieSevenOutputs48k", 9 | 16 | (3 << 5) | (2 << 12), 0x0730, 1800,
     [(900, 0.5, 0.2, 0.5, -0.2), (900, 0.6, 0.05, -0.6, 0.05)]),
    ("MusicDimensionWidthShelf44k", 9 | (2 << 5) | (1 << 12), 0x0250, 1200,
     [(600, 0.7, 0.1, 0.1, 0.2), (600, 0.3, 0.3, 0.3, -0.3)]),
    ("CustomPanoramaFront32k", 8 | (7 << 5) | (0 << 12), 0x0C2E, 1200,
     [(1200, 0.4, 0.4, 0.4, -0.1)]),
    ("MonoSurroundMode0At96k", 9 | (0 << 5) | (5 << 12), 0, 1200,
     [(600, 0.5, 0.5, -0.5, 0.5), (600, 0.9, 0.0, 0.9, 0.0)]),
    ("InvertedThreeFronts48k", 3 | (8 << 5) | (2 << 12), 0, 1200,
     [(1200, 0.6, 0.1, -0.6, 0.1)]),
    ("InvertedFourOutputsWidth48k", 6 | (2 << 5) | (2 << 12), 0x1040, 1200,
     [(1200, 0.5, 0.2, 0.5, -0.1)]),
    ("CustomDimension15Shelf192k", 9 | (7 << 5) | (7 << 12), 0x0F12, 1200,
     [(1200, 0.3, 0.6, 0.2, -0.4)]),
    ("CustomSurroundFade88k", 9 | (7 << 5) | (4 << 12), 0x0170, 1200,
     [(1200, 0.5, 0.3, 0.5, -0.3)]),
    ("FixedMatrixMode4And5", 9 | (4 << 5) | (6 << 12), 0, 600,
     [(600, 0.8, 0.2, 0.1, 0.5)]),
    ("ThreeFrontsMode5At64k", 9 | (5 << 5) | (3 << 12), 0, 1200,
     [(1200, 0.5, 0.5, -0.5, 0.5)]),
    ("OneBackChannel48k", 8 | (3 << 5) | (2 << 12), 0, 1200,
     [(600, 0.5, 0.1, -0.5, 0.1), (600, 0.2, 0.6, 0.4, -0.2)]),
]

CALL_BLOCKS = 60  # blocks per processing command, as the mixer issues them
CHECK_EVERY = 37  # frames between recorded output frames


def run(modeWord, flags, blocks, segments):
    model = Model()
    n1, n2 = Noise(12345), Noise(987654321)
    seg_params = []
    for count, *p in segments:
        seg_params += [p] * count
    checks = []
    frame = 0
    b = 0
    while b < blocks:
        model.configure(modeWord, flags)
        for _ in range(min(CALL_BLOCKS, blocks - b)):
            aL, bL, aR, bR = seg_params[b]
            ins = []
            for _k in range(8):
                x1, x2 = n1.next(), n2.next()
                ins.append((aL * x1 + bL * x2, aR * x1 + bR * x2))
            outs = model.block(ins)
            model.steer()
            for o in outs:
                if frame % CHECK_EVERY == 0:
                    checks.append((frame, o))
                frame += 1
            b += 1
    state = [model.cL, model.cR, model.cC, model.cS, model.sX, model.sY, model.back,
             model.lr, model.cs, model.gL, model.gR] + model.coef + model.step + model.env
    return checks, state


def fmt(x):
    return "kNotWritten" if x is None else repr(float(x))


def main():
    print("// Generated by model/decoder_model.py; do not edit.")
    print("// Per scenario: recorded output frames (kNotWritten: slot not written) and the final state")
    print("// cancelL, cancelR, cancelC, cancelS, steerX, steerY, backAmount, lrControl,")
    print("// csControl, inputGainL, inputGainR, coef[10], coefStep[10], envL, envR, envC, envS.")
    for name, mw, fw, blocks, segs in SCENARIOS:
        checks, state = run(mw, fw, blocks, segs)
        print(f"static const ModelFrame k{name}Frames[] = {{")
        for frame, o in checks:
            print(f"    {{{frame}, {{{', '.join(fmt(v) for v in o)}}}}},")
        print("};")
        print(f"static const double k{name}State[] = {{{', '.join(fmt(v) for v in state)}}};")
    print("static const ModelScenario kModelScenarios[] = {")
    for name, mw, fw, blocks, segs in SCENARIOS:
        segtxt = ", ".join("{%d, %r, %r, %r, %r}" % tuple(s) for s in segs)
        print(f"    {{\"{name}\", {mw}, {fw}, {blocks}, {{{segtxt}}}, {len(segs)},")
        print(f"     k{name}Frames, sizeof(k{name}Frames) / sizeof(ModelFrame), k{name}State}},")
    print("};")
    print(f"static const int kModelCallBlocks = {CALL_BLOCKS};")


if __name__ == "__main__":
    main()
