// The browser build's speed: ns per sample of the WebAssembly noise entry in
// headless Chromium (plain and SIMD) for the inputs of web_native_speed, in
// blocks of 128 (an AudioWorklet's render quantum): Gain 0.5, Range 0.5,
// Sparse 0.4 held, and all three varying per sample. Each block's inputs
// are copied into the module's memory, as a worklet copies them, from views
// made before the timing (a view made per block would time the garbage
// collector too); "chromium-copy" is those copies alone, the part of each
// module's figure that is the page's and not the module's. Prints a line
// "<case> <path> <ns per sample>" for each, as web_native_speed does;
// bench/WebReport.py prints the table of both (scripts/bench-web.sh).
//
//   node bench-web.mjs --site build/wasm/site
import { existsSync } from 'node:fs';
import { delimiter, join, resolve } from 'node:path';

import { chromium as playwright } from 'playwright-core';
import { serve } from '../serve.mjs';

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const site = resolve(option('--site', 'build/wasm/site'));

function findChromium() {
    if (process.env.KRAKLE_CHROMIUM) return process.env.KRAKLE_CHROMIUM;
    for (const folder of (process.env.PATH || '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            if (folder && existsSync(join(folder, name))) return join(folder, name);
        }
    }
    throw new Error('no chromium on PATH (or set KRAKLE_CHROMIUM)');
}

// In the page: the best of five runs of about 0.3 s each, per flavour and
// case, and of the copies alone (into a SIMD module's memory, nothing
// rendered).
async function browserFigures(page) {
    return page.evaluate(async () => {
        const figures = {};
        for (const flavour of ['plain', 'simd', 'copy']) {
            const render = flavour !== 'copy';
            const module = await WebAssembly.compileStreaming(fetch(`krakle-${render ? flavour : 'simd'}.wasm`));
            const e = new WebAssembly.Instance(module, {}).exports;
            e._initialize();
            const frames = 1 << 16;
            const block = 128;
            const uniform = (seed, low, high) => {
                const values = new Float32Array(frames);
                let state = seed >>> 0;
                for (let i = 0; i < frames; ++i) {
                    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
                    values[i] = Math.fround(low + Math.fround((high - low) * Math.fround(state / 4294967296)));
                }
                return values;
            };
            const cases = {
                held: [new Float32Array(frames).fill(0.5), new Float32Array(frames).fill(0.5),
                    new Float32Array(frames).fill(0.4)],
                varying: [uniform(1, 0, 1), uniform(2, 0, 1), uniform(3, 0, 1.5)],
            };
            const size = e.krakle_block_frames();
            const views = ['gain', 'range', 'sparse'].map(
                (n) => new Float32Array(e.memory.buffer, e[`krakle_${n}`](), size));
            for (const [name, inputs] of Object.entries(cases)) {
                const blocks = [];
                for (let at = 0; at < frames; at += block) blocks.push(inputs.map((v) => v.subarray(at, at + block)));
                e.krakle_start(1);
                let best = Infinity;
                for (let run = 0; run < 5; ++run) {
                    let samples = 0;
                    let elapsed = 0;
                    const start = performance.now();
                    do {
                        for (const blockInputs of blocks) {
                            for (let k = 0; k < 3; ++k) views[k].set(blockInputs[k]);
                            if (render) e.krakle_render(block);
                        }
                        samples += frames;
                        elapsed = performance.now() - start;
                    } while (elapsed < 300);
                    best = Math.min(best, (elapsed * 1e6) / samples);
                }
                figures[`${name} chromium-${flavour}`] = best;
            }
        }
        return figures;
    });
}

const root = process.getuid?.() === 0;
const browser = await playwright.launch({
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !root,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', ...(root ? ['--no-sandbox'] : [])],
});
const { server, url } = await serve(site);
let figures;
try {
    const page = await browser.newPage();
    await page.goto(url);
    figures = await browserFigures(page);
} finally {
    server.close();
    await browser.close();
}
for (const [name, ns] of Object.entries(figures)) console.log(`${name} ${ns}`);
