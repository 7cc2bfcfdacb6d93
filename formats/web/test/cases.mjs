// The settings the browser build must render exactly as the native plug-in
// does: each input held (a number) or given sample by sample (a
// Float32Array of float values).

// A small repeatable generator of uniform numbers in [0, 1).
function uniform(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

function varying(frames, seed, low, high) {
    const next = uniform(seed);
    const values = new Float32Array(frames);
    for (let i = 0; i < frames; ++i) values[i] = low + (high - low) * next();
    return values;
}

// Values held for runs of 1 to 400 samples, the run lengths and the values
// drawn at random; now and then a value repeats across a run boundary.
function runs(frames, seed, low, high) {
    const next = uniform(seed);
    const values = new Float32Array(frames);
    let value = low;
    for (let i = 0; i < frames;) {
        const length = 1 + Math.floor(next() * (next() < 0.3 ? 4 : 400));
        if (next() > 0.1) value = low + (high - low) * next();
        values.fill(value, i, Math.min(frames, i + length));
        i += length;
    }
    return values;
}

function ramp(frames, first, last) {
    const values = new Float32Array(frames);
    for (let i = 0; i < frames; ++i) values[i] = first + ((last - first) * i) / (frames - 1);
    return values;
}

export const cases = [
    // Random settings never reach the tangent entries in which platforms'
    // tan differs by an ulp; this one does, in about 1.6% of its samples.
    { name: 'held Gain 0.375048518, Range 1, Sparse 0.00380064687', frames: 100000,
        gain: 0.375048518, range: 1, sparse: 0.00380064687 },
    { name: 'held at the defaults', frames: 16384, gain: 0.5, range: 0.5, sparse: 0.4 },
    { name: 'held white (Sparse 0)', frames: 16384, gain: 1, range: 1, sparse: 0 },
    { name: 'held crackle at full scale, Gain -1', frames: 16384, gain: -1, range: 1, sparse: 1.25 },
    { name: 'held sparse clicks (Sparse 1.5)', frames: 16384, gain: 0.9, range: 1, sparse: 1.5 },
    { name: 'every input varying per sample', frames: 32768, gain: varying(32768, 1, 0, 1),
        range: varying(32768, 2, 0, 1), sparse: varying(32768, 3, 0, 1.5) },
    { name: 'runs of held values in every input', frames: 32768, gain: runs(32768, 4, 0, 1),
        range: runs(32768, 5, 0, 1), sparse: runs(32768, 6, 0, 1.5), seed: 77 },
    { name: 'Sparse across its range, 0 to 1.5', frames: 96000, gain: 0.5, range: 1, sparse: ramp(96000, 0, 1.5) },
    { name: 'Sparse near 0 sample by sample, Gain 0.375048518', frames: 32768, gain: 0.375048518, range: 1,
        sparse: varying(32768, 7, 0, 0.01) },
];
