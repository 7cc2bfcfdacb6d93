// What the page plays around the noise, shared by the worklet (live) and the
// page's renders (offline), so that both give the same samples: the
// controls and their ranges, the seed's rule, and Controls, which turns the
// settings into the noise's per-sample inputs (smoothed, modulated, within
// the controls' ranges) and shapes its output (Level, the full-scale limit,
// the fade at Play and Stop, the meter).
//
// The modulation uses only additions, multiplications and divisions of
// doubles (no Math.sin or Math.exp, whose last bits differ between
// browsers), so a modulated render has the same bits in every browser.

// Each control: its range, slider step, the page's default, its unit.
export const kControls = {
    gain: { min: 0, max: 1, step: 0.001, value: 0.5, unit: '' },
    range: { min: 0, max: 1, step: 0.001, value: 0.5, unit: '' },
    // From 0.01: below about 0.00015 the noise is silence, and just above
    // it silent too unless Range is large beside Gain.
    sparse: { min: 0.01, max: 1.5, step: 0.001, value: 0.4, unit: '' },
    level: { min: -60, max: 12, step: 0.5, value: -24, unit: 'dB' },
    lfoRate: { min: 0.05, max: 20, step: 0.05, value: 0.5, unit: 'Hz' },
    lfoDepth: { min: 0, max: 0.75, step: 0.005, value: 0, unit: '' },
    envRate: { min: 0.25, max: 20, step: 0.05, value: 3, unit: 'Hz' },
    envDepth: { min: 0, max: 1, step: 0.01, value: 0, unit: '' },
};
export const kControlNames = Object.keys(kControls);

// Seeds are whole numbers from 1 to 2^31 - 1, written in digits; seed N
// starts the random state at N.
export const kSeedMax = 2147483647;
export function parseSeed(text) {
    const trimmed = String(text).trim();
    if (!/^[0-9]{1,10}$/.test(trimmed)) return null;
    const seed = Number(trimmed);
    return seed >= 1 && seed <= kSeedMax ? seed : null;
}

// A control's value when v is a finite number within its range, else null.
export function controlValue(name, v) {
    const c = kControls[name];
    const x = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
    return typeof x === 'number' && Number.isFinite(x) && x >= c.min && x <= c.max ? x : null;
}

// The page's settings at their defaults: every control, the limit (on) and the seed.
export function defaultSettings() {
    const s = { seed: 1, limit: true };
    for (const name of kControlNames) s[name] = kControls[name].value;
    return s;
}

export const modulated = (s) => s.lfoDepth > 0 || s.envDepth > 0;

// How long a change of a control takes to reach the sound, as in the DAW
// plug-ins: 20 ms, at least one sample.
export const rampFrames = (rate, seconds = 0.02) => Math.max(1, Math.round(seconds * rate));

// A value that moves linearly to a new target over frames samples; a new
// target restarts the ramp from where the value is.
export class Ramp {
    constructor(frames, value) {
        this.frames = frames;
        this.value = value;
        this.target = value;
        this.step = 0;
        this.left = 0;
    }

    set(target) {
        if (target === this.target) return;
        this.target = target;
        this.left = this.frames;
        this.step = (target - this.value) / this.frames;
    }

    jump(value) {
        this.value = value;
        this.target = value;
        this.left = 0;
    }

    get moving() { return this.left > 0; }

    // The value for the next sample.
    next() {
        if (this.left > 0) {
            --this.left;
            this.value = this.left === 0 ? this.target : this.value + this.step;
        }
        return this.value;
    }
}

// sin(2 pi t) for t in [0, 1): a Taylor series to x^17 on [-pi, pi]
// (within 3e-8).
export function sine(t) {
    const x = 2 * Math.PI * (t < 0.5 ? t : t - 1);
    const x2 = x * x;
    let sum = 1;
    for (let n = 17; n > 1; n -= 2) sum = 1 - (sum * x2) / (n * (n - 1));
    return x * sum;
}

// e^(-6 t) for t in [0, 1]: e^(-6 t / 8) by a Taylor series, squared three times.
export function decay(t) {
    const y = (-6 * t) / 8;
    let sum = 1;
    for (let n = 12; n > 0; --n) sum = 1 + (sum * y) / n;
    sum *= sum;
    sum *= sum;
    return sum * sum;
}

// The lowest Sparse the LFO takes for Gain and Range: the noise is silence
// until tan(f pi / 2) reaches 0.0127 Gain / Range (f = 1 - 2^(-10 Sparse));
// this keeps a margin of 2 over that, and never goes below the slider. On a
// grid of 0.001, so that the last bits of Math.atan and Math.log2 (which
// browsers compute as they like) do not reach the samples.
export function sparseFloor(gain, range) {
    let floor = kControls.sparse.min;
    if (gain > 0 && range > 0) {
        const f = (2 / Math.PI) * Math.atan((2 * 0.012706204317510128 * gain) / range);
        floor = Math.max(floor, Math.ceil(-Math.log2(1 - Math.min(f, 0.999)) * 100) / 1000);
    }
    return floor;
}

const clamp = (x, low, high) => (x < low ? low : x > high ? high : x);

// The settings turned into the noise's inputs and its output shaped, sample
// by sample, at rate. Starts at the settings (no ramps), the output faded to
// fade (1: not faded); set() ramps to new ones. The modulation: a sine LFO
// added to Sparse (kept from its floor to its maximum), and a repeating
// decay e^(-6 t) over each period on Gain, which then goes between
// Gain (1 - depth) and Gain.
export class Controls {
    constructor(rate, settings, { fade = 1 } = {}) {
        this.rate = rate;
        const frames = rampFrames(rate);
        this.gain = new Ramp(frames, settings.gain);
        this.range = new Ramp(frames, settings.range);
        this.sparse = new Ramp(frames, settings.sparse);
        this.level = new Ramp(frames, levelFactor(settings.level));
        this.lfoDepth = new Ramp(frames, settings.lfoDepth);
        this.envDepth = new Ramp(frames, settings.envDepth);
        this.fade = new Ramp(rampFrames(rate, 0.01), fade);
        this.lfoPhase = 0;
        this.envPhase = 0;
        this.peak = 0;       // the largest |sample| out since the meter was read
        this.sumSquares = 0; // and their sum of squares, over count samples
        this.count = 0;
        this.clipped = false; // whether the limit acted since then
        this.settings = settings;
    }

    set(settings) {
        this.settings = settings;
        this.gain.set(settings.gain);
        this.range.set(settings.range);
        this.sparse.set(settings.sparse);
        this.level.set(levelFactor(settings.level));
        this.lfoDepth.set(settings.lfoDepth);
        this.envDepth.set(settings.envDepth);
    }

    // The modulation from its start.
    restart() {
        this.lfoPhase = 0;
        this.envPhase = 0;
    }

    // Fades the output in (1) or out (0) over 10 ms.
    fadeTo(value) { this.fade.set(value); }
    get faded() { return this.fade.value === 0 && !this.fade.moving; }

    // The noise's inputs for the next count samples. The rates take effect
    // at once (the phase runs on, so nothing steps); the depths ramp as the
    // controls do.
    inputs(gain, range, sparse, count) {
        const s = this.settings;
        const lfo = this.lfoDepth, env = this.envDepth;
        if (!(lfo.value > 0) && !lfo.moving && !(env.value > 0) && !env.moving && !this.gain.moving &&
            !this.range.moving && !this.sparse.moving) {
            gain.fill(this.gain.value, 0, count);
            range.fill(this.range.value, 0, count);
            sparse.fill(this.sparse.value, 0, count);
            return;
        }
        const lfoStep = s.lfoRate / this.rate;
        const envStep = s.envRate / this.rate;
        const floor = Math.min(s.sparse, sparseFloor(s.gain, s.range));
        for (let i = 0; i < count; ++i) {
            let g = this.gain.next();
            let p = this.sparse.next();
            const envDepth = env.next();
            const lfoDepth = lfo.next();
            if (envDepth > 0) g *= 1 - envDepth + envDepth * decay(this.envPhase);
            this.envPhase += envStep;
            if (this.envPhase >= 1) this.envPhase -= Math.floor(this.envPhase);
            if (lfoDepth > 0) p = clamp(p + lfoDepth * sine(this.lfoPhase), Math.min(p, floor), kControls.sparse.max);
            this.lfoPhase += lfoStep;
            if (this.lfoPhase >= 1) this.lfoPhase -= Math.floor(this.lfoPhase);
            gain[i] = g;
            range[i] = this.range.next();
            sparse[i] = p;
        }
    }

    // Level on out[0..count) (a factor that ramps as the controls do), then
    // with the limit on a sample beyond +-1 leaves as +-1 and a NaN one as 0,
    // then the fade; the meter takes what leaves.
    output(out, count) {
        const limit = this.settings.limit;
        let peak = this.peak, squares = 0, clipped = this.clipped;
        for (let i = 0; i < count; ++i) {
            let y = Math.fround(out[i] * this.level.next());
            if (limit) {
                if (y > 1) { y = 1; clipped = true; } else if (y < -1) { y = -1; clipped = true; } else if (y !== y) {
                    y = 0; clipped = true;
                }
            }
            y *= this.fade.next();
            out[i] = y;
            const a = Math.abs(y);
            if (a > peak) peak = a;
            squares += y * y;
        }
        this.peak = peak;
        this.sumSquares += squares;
        this.count += count;
        this.clipped = clipped;
    }

    // The meter since it was last read: { peak, rms, clipped }; starts it again.
    meter() {
        const reading = { peak: this.peak, rms: this.count ? Math.sqrt(this.sumSquares / this.count) : 0,
            clipped: this.clipped };
        this.peak = 0;
        this.sumSquares = 0;
        this.count = 0;
        this.clipped = false;
        return reading;
    }
}

// Level in dB as a gain factor.
export const levelFactor = (db) => Math.pow(10, db / 20);
