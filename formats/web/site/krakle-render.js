// Rendering Krakle offline, as the page's "render and download" does and as
// the browser tests do: an OfflineAudioContext with the worklet, each input
// held (a number) or given sample by sample (a Float32Array played through
// an AudioBufferSourceNode into the parameter, whose own value is then 0:
// every sample arrives exactly, except that -0 arrives as +0).
// Also the WAV file of a render. Shared by the page and the tests.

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
export async function makeNode(context, module, seed, inputs = {}) {
    await context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(context, 'krakle', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: { module, seed },
    });
    const ready = new Promise((resolve) => {
        node.port.onmessage = (event) => {
            if (event.data.type === 'ready') resolve(event.data);
        };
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
    return { node, ready: await ready };
}

// Renders frames samples at rate; resolves to { samples, pipeline }.
// setup(context, node), when given, connects more to the node first (the
// page's modulation).
export async function renderOffline({ flavour, seed = 1, frames, rate = 48000, inputs, setup }) {
    const module = await loadModule(flavour);
    const context = new OfflineAudioContext({ numberOfChannels: 1, length: frames, sampleRate: rate });
    const { node, ready } = await makeNode(context, module, seed, inputs);
    if (setup) setup(context, node);
    node.connect(context.destination);
    const buffer = await context.startRendering();
    return { samples: buffer.getChannelData(0), pipeline: ready.pipeline };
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
