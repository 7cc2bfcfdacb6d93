// Rendering Krakle, shared by the page and the tests:
// - makeNode: a Krakle worklet node in an audio context;
// - renderOffline: the worklet in an OfflineAudioContext, each input held
//   (a number) or given sample by sample (a Float32Array played through an
//   AudioBufferSourceNode into the parameter, whose own value is then 0:
//   every sample arrives exactly, except that -0 arrives as +0);
// - renderSettings: the page's settings (modulation included) rendered on
//   the page's own thread by one WebAssembly instance per flavour, kept for
//   the visit, so that any number of renders takes no more memory;
// - wavFile: the WAV file of a render.
import { Controls } from './krakle-engine.js';

// The compiled noise module for a flavour ('simd' or 'plain'), fetched once.
const compiled = new Map();
export function loadModule(flavour) {
    if (!compiled.has(flavour)) {
        compiled.set(flavour, WebAssembly.compileStreaming(fetch(new URL(`krakle-${flavour}.wasm`, import.meta.url))));
    }
    return compiled.get(flavour);
}

// Whether this browser runs WebAssembly SIMD: a module with one v128 op.
export function simdSupported() {
    const bytes = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
        65, 0, 253, 15, 253, 98, 11]);
    return WebAssembly.validate(bytes);
}

export const workletUrl = new URL('krakle-worklet.js', import.meta.url).href;

// Makes the worklet node in context, its parameters connected to what
// inputs says. inputs: { gain, range, sparse }, each a number or a
// Float32Array (sample by sample); a parameter not named keeps its default.
// mode 'playground' takes settings (krakle-engine.js) instead and has a
// second output, the noise before Level (silent until a 'play' message,
// or from the start with playing). Resolves to { node, ready }, or
// rejects with the worklet's reason (no voice left, no memory).
export async function makeNode(context, module, seed, inputs = {},
    { flavour = 'plain', mode = 'raw', settings, playing = false } = {}) {
    await context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(context, 'krakle', {
        numberOfInputs: 0,
        numberOfOutputs: mode === 'playground' ? 2 : 1,
        outputChannelCount: mode === 'playground' ? [1, 1] : [1],
        processorOptions: { module, flavour, seed, mode, settings, playing },
    });
    const ready = await new Promise((resolve, reject) => {
        node.port.onmessage = (event) => {
            if (event.data.type !== 'ready') return;
            if (event.data.error) reject(new Error(`Krakle: ${event.data.error}`));
            else resolve(event.data);
        };
        node.onprocessorerror = () => reject(new Error('Krakle: the worklet processor failed'));
    });
    for (const name of ['gain', 'range', 'sparse']) {
        const input = inputs[name];
        const param = node.parameters.get(name);
        if (typeof input === 'number') {
            param.value = input;
        } else if (input instanceof Float32Array) {
            param.value = 0;
            const buffer = new AudioBuffer({
                length: input.length, sampleRate: context.sampleRate, numberOfChannels: 1,
            });
            buffer.copyToChannel(input, 0);
            const source = new AudioBufferSourceNode(context, { buffer });
            source.connect(param);
            source.start(0);
        }
    }
    return { node, ready };
}

// Renders frames samples at rate through the worklet; resolves to
// { samples, pipeline }.
export async function renderOffline({ flavour, seed = 1, frames, rate = 48000, inputs }) {
    const module = await loadModule(flavour);
    const context = new OfflineAudioContext({ numberOfChannels: 1, length: frames, sampleRate: rate });
    const { node, ready } = await makeNode(context, module, seed, inputs, { flavour });
    node.connect(context.destination);
    const buffer = await context.startRendering();
    node.port.postMessage({ type: 'close' });
    return { samples: buffer.getChannelData(0), pipeline: ready.pipeline };
}

// The page's thread's instance per flavour, made once.
const instances = new Map();
async function instanceFor(flavour) {
    if (!instances.has(flavour)) {
        instances.set(flavour, loadModule(flavour).then((module) => {
            const exports = new WebAssembly.Instance(module, {}).exports;
            exports._initialize();
            return exports;
        }));
    }
    return instances.get(flavour);
}

// Renders frames samples of settings (seed, controls, modulation) at rate,
// in blocks of 128 as the worklet does, from the seed's first sample and
// the modulation's start: the noise as the worklet's second output gives
// it, or with post the sound as its first output does (Level and the
// limit). Resolves to a Float32Array.
export async function renderSettings({ flavour, settings, frames, rate = 48000, post = false }) {
    const exports = await instanceFor(flavour);
    const size = exports.krakle_block_frames();
    const memory = exports.memory.buffer;
    const gain = new Float32Array(memory, exports.krakle_gain(), size);
    const range = new Float32Array(memory, exports.krakle_range(), size);
    const sparse = new Float32Array(memory, exports.krakle_sparse(), size);
    const out = new Float32Array(memory, exports.krakle_out(), size);
    const controls = new Controls(rate, settings);
    const samples = new Float32Array(frames);
    exports.krakle_start(settings.seed);
    for (let done = 0; done < frames; done += 128) {
        const count = Math.min(128, frames - done);
        controls.inputs(gain, range, sparse, count);
        exports.krakle_render(count);
        if (post) controls.output(out, count);
        samples.set(out.subarray(0, count), done);
    }
    return samples;
}

// A mono 32-bit float WAV file of samples.
export function wavFile(samples, rate) {
    const data = samples.length * 4;
    const view = new DataView(new ArrayBuffer(44 + data));
    const text = (at, s) => { for (let i = 0; i < s.length; ++i) view.setUint8(at + i, s.charCodeAt(i)); };
    text(0, 'RIFF'); view.setUint32(4, 36 + data, true); text(8, 'WAVE');
    text(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 3, true); view.setUint16(22, 1, true);
    view.setUint32(24, rate, true); view.setUint32(28, rate * 4, true); view.setUint16(32, 4, true);
    view.setUint16(34, 32, true);
    text(36, 'data'); view.setUint32(40, data, true);
    for (let i = 0; i < samples.length; ++i) view.setFloat32(44 + 4 * i, samples[i], true);
    return new Blob([view.buffer], { type: 'audio/wav' });
}
