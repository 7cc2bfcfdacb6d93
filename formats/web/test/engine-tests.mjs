// The page's engine (site/krakle-engine.js) under node: Level smoothed as the
// DAW plug-ins smooth it, the full-scale limit, the fade at Play and Stop.
// The noise itself is replaced by a constant, so the factors show.
import { Controls, defaultSettings, levelFactor, parseSeed, rampFrames } from '../site/krakle-engine.js';

// Controls' output for count samples of value, with change(i, controls)
// called before each block of one sample.
function shaped(settings, count, { value = 1, rate = 48000, change = () => {} } = {}) {
    const controls = new Controls(rate, settings);
    const out = new Float32Array(count);
    const one = new Float32Array(1);
    for (let i = 0; i < count; ++i) {
        change(i, controls);
        one[0] = value;
        controls.output(one, 1);
        out[i] = one[0];
    }
    return out;
}

const close = (a, b) => Math.abs(a - b) <= 1e-6 * Math.max(1, Math.abs(b));

export async function engineTests({ check, expect }) {
    await check('Level ramps its factor linearly over round(0.02 x rate) samples (at least 1), as in the DAW plug-ins', () => {
        for (const [rate, frames] of [[48000, 960], [44100, 882], [96000, 1920], [10, 1]]) {
            expect(rampFrames(rate) === frames, `${rate} Hz: ${rampFrames(rate)} samples`);
            const from = levelFactor(-60), to = levelFactor(0);
            const s = { ...defaultSettings(), level: -60, limit: false };
            const out = shaped(s, frames + 50, { rate, change: (i, c) => i === 0 && c.set({ ...s, level: 0 }) });
            for (let i = 0; i < frames; ++i) {
                const want = Math.fround(from + ((to - from) * (i + 1)) / frames);
                expect(close(out[i], want), `${rate} Hz, sample ${i}: ${out[i]}, expected ${want}`);
            }
            for (let i = frames - 1; i < out.length; ++i) expect(out[i] === 1, `${rate} Hz: ${out[i]} after the ramp`);
        }
    });

    await check('a new Level mid-ramp restarts the ramp from the factor reached', () => {
        const s = { ...defaultSettings(), level: 0, limit: false };
        const out = shaped(s, 2000, { change: (i, c) => {
            if (i === 0) c.set({ ...s, level: -20 });
            if (i === 480) c.set({ ...s, level: 6 });
        } });
        const reached = out[479];
        expect(close(reached, 1 + (0.1 - 1) * 0.5), `half way: ${reached}`);
        const to = levelFactor(6);
        for (const i of [480, 900, 1439]) {
            const want = reached + ((to - reached) * (i - 479)) / 960;
            expect(close(out[i], want), `sample ${i}: ${out[i]}, expected ${want}`);
        }
        expect(out[1439] === Math.fround(to) && out[1999] === Math.fround(to), 'the second ramp did not end at its target');
    });

    await check('Gain, Range, Sparse and the modulation\'s depths ramp over the same 20 ms; the rates do not step', () => {
        const s = { ...defaultSettings(), gain: 0.2, range: 0.4, sparse: 0.6, envDepth: 0, lfoDepth: 0 };
        const controls = new Controls(48000, s);
        controls.set({ ...s, gain: 1, range: 0.8, sparse: 1.2 });
        const inputs = ['gain', 'range', 'sparse'].map(() => new Float32Array(1000));
        for (let done = 0; done < 1000; done += 100) {
            controls.inputs(...inputs.map((input) => input.subarray(done)), 100);
        }
        for (const [k, [from, to]] of [[0.2, 1], [0.4, 0.8], [0.6, 1.2]].entries()) {
            for (const i of [0, 479, 958]) {
                const want = Math.fround(from + ((to - from) * (i + 1)) / 960);
                expect(close(inputs[k][i], want), `input ${k}, sample ${i}: ${inputs[k][i]}, expected ${want}`);
            }
            expect(inputs[k][959] === Math.fround(to) && inputs[k][999] === Math.fround(to), `input ${k} missed its target`);
        }
        // An LFO switched on at full depth reaches it over the ramp, from Sparse itself.
        const held = { ...s, sparse: 0.75, lfoRate: 20 };
        const lfo = new Controls(48000, held);
        lfo.set({ ...held, lfoDepth: 0.75 });
        const gain = new Float32Array(960), range = new Float32Array(960), sparse = new Float32Array(960);
        lfo.inputs(gain, range, sparse, 960);
        const swing = (from, to) => Math.max(...sparse.subarray(from, to).map((v) => Math.abs(v - 0.75)));
        expect(swing(0, 48) < 0.05 && swing(0, 240) < swing(480, 960), `the depth stepped: ${swing(0, 48)}, ${swing(480, 960)}`);
    });

    await check('the limit holds samples within +-1 after Level, NaN as 0; off, they pass', () => {
        for (const [value, level, limited] of [[0.6, 6, 1], [-0.9, 12, -1], [NaN, 0, 0], [0.25, 0, 0.25], [-3, -6, -1]]) {
            const on = shaped({ ...defaultSettings(), level }, 4, { value })[3];
            const off = shaped({ ...defaultSettings(), level, limit: false }, 4, { value })[3];
            const raw = Math.fround(value * levelFactor(level));
            expect(Object.is(on, limited), `${value} at ${level} dB: ${on} with the limit, expected ${limited}`);
            expect(Object.is(off, raw) || (Number.isNaN(off) && Number.isNaN(raw)), `${value} at ${level} dB: ${off} without`);
        }
    });

    await check('Play fades in and Stop fades out over 10 ms; the meter sees what leaves', () => {
        const s = { ...defaultSettings(), level: 0 };
        const controls = new Controls(48000, s, { fade: 0 });
        controls.fadeTo(1);
        const out = new Float32Array(1000).fill(0.5);
        controls.output(out, 1000);
        expect(out[0] > 0 && out[0] < 0.01 && out[479] === 0.5 && out[999] === 0.5, `fade in: ${out[0]}, ${out[479]}`);
        expect(controls.meter().peak === 0.5, 'the meter missed the peak');
        controls.fadeTo(0);
        out.fill(0.5);
        controls.output(out, 1000);
        expect(out[0] < 0.5 && out[479] === 0 && controls.faded, `fade out: ${out[0]}, ${out[479]}`);
    });

    await check('seeds: whole numbers from 1 to 2^31 - 1 in digits, nothing else', () => {
        for (const [text, seed] of [['1', 1], ['2147483647', 2147483647], [' 42 ', 42], ['0', null], ['-5', null],
            ['2.7', null], ['1e9', null], ['abc', null], ['2147483648', null], ['', null], ['99999999999', null]]) {
            expect(parseSeed(text) === seed, `"${text}" gives ${parseSeed(text)}, expected ${seed}`);
        }
    });
}
