// Krakle's browser build, tested: the WebAssembly noise entry under node and
// the playground in headless Chromium, against `zthost render` of the native
// Module.ztp, to the bit, for both flavours (plain and SIMD) and every case
// of cases.mjs. Closes with one line: "N passed, N failed"; exits 1 when any
// failed.
//
//   node run-tests.mjs --site build/wasm/site --native build/native
//                      [--screenshot FILE] [--node-only]
//
// Chromium is the one named by $KRAKLE_CHROMIUM, else chromium (or
// chromium-browser) found on PATH; it is driven by playwright-core from this
// folder's lockfile (npm ci), which never downloads a browser.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';

import { cases } from './cases.mjs';
import { engineTests } from './engine-tests.mjs';
import { pageTests } from './page-tests.mjs';
import { readFloatWav, writeFloatWav } from './wav.mjs';
import { serve } from '../serve.mjs';

const kRate = 48000;
const kFlavours = ['plain', 'simd'];

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const site = resolve(option('--site', 'build/wasm/site'));
const native = resolve(option('--native', 'build/native'));
const screenshot = option('--screenshot', join(site, '..', 'playground.png'));
const nodeOnly = process.argv.includes('--node-only');

let passed = 0;
let failed = 0;
// Each check fails after kCheckSeconds instead of waiting for ever (a page
// that never answers).
const kCheckSeconds = Number(process.env.KRAKLE_CHECK_SECONDS || 180);
async function check(name, body) {
    let timer;
    try {
        await Promise.race([body(), new Promise((resolve, reject) => {
            timer = setTimeout(() => reject(new Error(`no result within ${kCheckSeconds} s`)), kCheckSeconds * 1000);
        })]);
        ++passed;
        console.log(`ok    ${name}`);
    } catch (error) {
        ++failed;
        console.log(`FAIL  ${name}\n      ${String(error && error.message || error).split('\n').join('\n      ')}`);
    } finally {
        clearTimeout(timer);
    }
}
function expect(condition, message) {
    if (!condition) throw new Error(message);
}

// Where two renders differ: null when bit for bit the same.
function difference(got, want) {
    if (!want) return 'no reference render';
    if (got.length !== want.length) return `${got.length} samples, expected ${want.length}`;
    const a = new Uint32Array(got.buffer, got.byteOffset, got.length);
    const b = new Uint32Array(want.buffer, want.byteOffset, want.length);
    let count = 0;
    let first = -1;
    for (let i = 0; i < a.length; ++i) {
        if (a[i] !== b[i]) {
            if (first < 0) first = i;
            ++count;
        }
    }
    return count === 0 ? null : `${count} of ${a.length} samples differ, the first at ${first}: ${got[first]} ` +
        `(0x${a[first].toString(16)}), expected ${want[first]} (0x${b[first].toString(16)})`;
}

// ---- the native reference: zthost render of Module.ztp ---------------------
const scratch = mkdtempSync(join(tmpdir(), 'krakle-web-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

function nativeRender(testCase, index) {
    const args = ['render', join(native, 'Module.ztp'), '-o', join(scratch, `native-${index}.wav`),
        '--frames', String(testCase.frames), '--rate', String(kRate), '--block', '128', '--format', 'float'];
    for (const [pin, name] of [['Gain', 'gain'], ['Range', 'range'], ['Sparse', 'sparse']]) {
        const input = testCase[name];
        if (typeof input === 'number') {
            args.push('--set', `${pin}=${input}`);
        } else {
            const path = join(scratch, `input-${index}-${name}.wav`);
            writeFloatWav(path, input, kRate);
            args.push('--set', `${pin}=${path}`);
        }
    }
    execFileSync(join(native, 'zthost'), args, { stdio: ['ignore', 'ignore', 'inherit'] });
    return readFloatWav(join(scratch, `native-${index}.wav`)).samples;
}

// ---- the noise entry under node ---------------------------------------------
function instantiate(flavour, initialize = true) {
    const module = new WebAssembly.Module(readFileSync(join(site, `krakle-${flavour}.wasm`)));
    const exports = new WebAssembly.Instance(module, {}).exports;
    if (initialize) exports._initialize();
    return { module, exports };
}

// Renders a case as the worklet does, block by block: a held input filled in,
// a varying one copied.
function nodeRender(exports, testCase, block = 128, seed = 1) {
    exports.krakle_start(seed);
    const memory = exports.memory.buffer;
    const size = exports.krakle_block_frames();
    const views = ['gain', 'range', 'sparse'].map((name) => [testCase[name],
        new Float32Array(memory, exports[`krakle_${name}`](), size)]);
    const out = new Float32Array(memory, exports.krakle_out(), size);
    const samples = new Float32Array(testCase.frames);
    for (let done = 0; done < testCase.frames; done += block) {
        const count = Math.min(block, testCase.frames - done);
        for (const [input, view] of views) {
            if (typeof input === 'number') view.fill(input, 0, count);
            else view.set(input.subarray(done, done + count));
        }
        expect(exports.krakle_render(count) === count, 'krakle_render rendered fewer frames than asked');
        samples.set(out.subarray(0, count), done);
    }
    return samples;
}

// A case whose reference zthost could not render fails every comparison with it.
const references = cases.map(() => null);
await check(`zthost renders every case with ${join(native, 'Module.ztp')}`, () => {
    for (const [index, testCase] of cases.entries()) references[index] = nativeRender(testCase, index);
});

for (const flavour of kFlavours) {
    await check(`${flavour}: no imports, the entry's exports, the pipeline only after _initialize()`, () => {
        const { module, exports } = instantiate(flavour, false);
        expect(WebAssembly.Module.imports(module).length === 0,
            `imports ${JSON.stringify(WebAssembly.Module.imports(module))}`);
        for (const name of ['memory', '_initialize', 'krakle_start', 'krakle_render', 'krakle_gain', 'krakle_out']) {
            expect(name in exports, `no export ${name}`);
        }
        expect(exports.krakle_uses_pipeline() === 0, 'the pipeline was chosen before the constructors ran');
        exports._initialize();
        expect(exports.krakle_uses_pipeline() === 1, 'the constructors did not choose the pipeline');
    });
    await check(`${flavour}: krakle_render clamps its frame count and advances the state one per sample`, () => {
        const { exports } = instantiate(flavour);
        exports.krakle_start(5);
        const size = exports.krakle_block_frames();
        new Float32Array(exports.memory.buffer, exports.krakle_gain(), size).fill(0.5);
        new Float32Array(exports.memory.buffer, exports.krakle_range(), size).fill(0.5);
        new Float32Array(exports.memory.buffer, exports.krakle_sparse(), size).fill(0.4);
        expect(exports.krakle_render(-3) === 0 && exports.krakle_state() === 5, 'a negative count rendered');
        expect(exports.krakle_render(0) === 0 && exports.krakle_state() === 5, 'a count of 0 rendered');
        expect(exports.krakle_render(size + 1) === size, 'more than a block rendered');
    });
    await check(`${flavour}: voices render apart from one another, 1023 open at most, a closed one renders nothing`, () => {
        const { exports } = instantiate(flavour);
        const testCase = cases[5];
        const size = exports.krakle_block_frames();
        const views = ['gain', 'range', 'sparse'].map((n) => new Float32Array(exports.memory.buffer, exports[`krakle_${n}`](), size));
        const out = new Float32Array(exports.memory.buffer, exports.krakle_out(), size);
        const opened = [];
        for (let voice; (voice = exports.krakle_voice_open()) >= 0;) opened.push(voice);
        expect(opened.length === 1023 && opened[0] === 1 && opened[1022] === 1023, `opened ${opened.length} voices`);
        // Two voices interleaved block by block give each its own sequence: seed 1's and seed 12345's.
        exports.krakle_voice_start(7, 1);
        exports.krakle_voice_start(900, 12345);
        const got = [new Float32Array(testCase.frames), new Float32Array(testCase.frames)];
        for (let done = 0; done < testCase.frames; done += 128) {
            for (const [k, voice] of [[0, 7], [1, 900]]) {
                for (const [i, name] of ['gain', 'range', 'sparse'].entries()) views[i].set(testCase[name].subarray(done, done + 128));
                exports.krakle_voice_render(voice, 128);
                got[k].set(out.subarray(0, 128), done);
            }
        }
        const problem = difference(got[0], references[5]) ||
            difference(got[1], nodeRender(instantiate(flavour).exports, testCase, 128, 12345));
        expect(problem === null, problem);
        exports.krakle_voice_close(7);
        out.fill(5);
        expect(exports.krakle_voice_render(7, 128) === 0 && out[0] === 5 && exports.krakle_voice_state(7) === 0,
            'a closed voice rendered');
        expect(exports.krakle_voice_render(-1, 128) === 0 && exports.krakle_voice_render(1024, 128) === 0,
            'a voice out of range rendered');
        exports.krakle_voice_close(0);
        expect(exports.krakle_render(16) === 16, 'closing voice 0 closed it');
        expect(exports.krakle_voice_open() === 7 && exports.krakle_voice_open() === -1, 'the freed voice was not reopened');
    });
    for (const [index, testCase] of cases.entries()) {
        await check(`${flavour} under node, blocks of 128: ${testCase.name}`, () => {
            const problem = difference(nodeRender(instantiate(flavour).exports, testCase), references[index]);
            expect(problem === null, problem);
        });
    }
    await check(`${flavour} under node, blocks of 1000 and of 7: the same samples`, () => {
        const { exports } = instantiate(flavour);
        const testCase = cases[5];
        for (const block of [1000, 7]) {
            const problem = difference(nodeRender(exports, testCase, block), references[5]);
            expect(problem === null, `blocks of ${block}: ${problem}`);
        }
    });
}

await engineTests({ check, expect });

// ---- the playground in headless Chromium -------------------------------------
function findChromium() {
    if (process.env.KRAKLE_CHROMIUM) return process.env.KRAKLE_CHROMIUM;
    for (const folder of (process.env.PATH || '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const path = join(folder, name);
            if (folder && existsSync(path)) return path;
        }
    }
    return null;
}

async function browserTests() {
    const chromium = findChromium();
    expect(chromium, 'no chromium on PATH (install Debian\'s chromium, or set KRAKLE_CHROMIUM)');
    const { chromium: playwright } = await import('playwright-core');
    const root = process.getuid?.() === 0;
    const browser = await playwright.launch({
        executablePath: chromium,
        headless: true,
        // The sandbox stays on except as root, where Chromium will not start with it.
        chromiumSandbox: !root,
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
            ...(root ? ['--no-sandbox'] : [])],
    });
    const { server, url } = await serve(site);
    try {
        const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));
        await page.goto(url);
        await page.waitForFunction(() => window.playground && window.playground.loaded, null, { timeout: 20000 });

        // A case rendered by the worklet in an OfflineAudioContext.
        const renderInChromium = async (flavour, testCase, seed = 1) => {
            const inputs = {};
            for (const name of ['gain', 'range', 'sparse']) {
                const input = testCase[name];
                inputs[name] = typeof input === 'number' ? input : Buffer.from(input.buffer).toString('base64');
            }
            const result = await page.evaluate(async ({ flavour, frames, inputs, seed }) => {
                const render = await import(new URL('krakle-render.js', location.href).href);
                const decode = (text) => new Float32Array(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)).buffer);
                const given = {};
                for (const [name, value] of Object.entries(inputs)) {
                    given[name] = typeof value === 'number' ? value : decode(value);
                }
                const { samples, pipeline } = await render.renderOffline({ flavour, seed, frames, inputs: given });
                let text = '';
                const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
                for (let i = 0; i < bytes.length; i += 0x8000) {
                    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
                }
                return { samples: btoa(text), pipeline };
            }, { flavour, frames: testCase.frames, inputs, seed });
            expect(result.pipeline, 'the worklet renders without the pipeline (_initialize not called?)');
            return new Float32Array(new Uint8Array(Buffer.from(result.samples, 'base64')).buffer);
        };

        for (const flavour of kFlavours) {
            for (const [index, testCase] of cases.entries()) {
                await check(`${flavour} in Chromium, OfflineAudioContext: ${testCase.name}`, async () => {
                    const problem = difference(await renderInChromium(flavour, testCase), references[index]);
                    expect(problem === null, problem);
                });
            }
            await check(`${flavour} in Chromium: seed 12345 gives its samples under node, not seed 1's`, async () => {
                const testCase = cases[5];
                const samples = await renderInChromium(flavour, testCase, 12345);
                const problem = difference(samples, nodeRender(instantiate(flavour).exports, testCase, 128, 12345));
                expect(problem === null, problem);
                expect(difference(samples, references[5]) !== null, 'seed 12345 rendered seed 1\'s samples');
            });
        }

        await check('no script errors in the offline renders', () => {
            expect(errors.length === 0, errors.join('\n'));
        });
        await page.close();
        await pageTests({ browser, url, check, expect, difference, nativeRender, scratch, screenshot });
    } finally {
        server.close();
        await browser.close();
    }
}

if (!nodeOnly) {
    try {
        await browserTests();
    } catch (error) {
        ++failed;
        console.log(`FAIL  the browser tests could not run\n      ${error && error.stack || error}`);
    }
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
