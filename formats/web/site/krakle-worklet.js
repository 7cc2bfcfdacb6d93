// The AudioWorklet processor that plays Krakle: one voice of the noise
// entry per node, every node of an audio context sharing one WebAssembly
// instance per flavour, made from the compiled module the page passes in
// processorOptions (a worklet cannot fetch). A 'report' message gets what
// the last quantum received; { meter: true } also the meter since the last
// such report. One instance, not one per node:
// each WebAssembly memory reserves gigabytes of the browser's address space,
// which runs out after about 125 of them.
//
// Two modes, by processorOptions.mode:
// - 'raw' (the default): three a-rate parameters (one value when held, one
//   per sample when automated or driven by a node) go to the noise as they
//   are, and its samples leave as they are;
// - 'playground': the page's settings arrive as messages and Controls
//   (krakle-engine.js) makes the inputs (smoothed, modulated) and shapes the
//   output (Level, limit, fade, meter). Output 0 is the sound, output 1 the
//   noise before Level (for the plots). Silent until a 'play' message, or
//   from the start with processorOptions.playing.
// process() allocates nothing: every view of the module's memory is made
// here, once, and the memory never grows. A 'close' message frees the voice
// and ends the processor.
import { Controls } from './krakle-engine.js';

const instances = new Map(); // flavour -> the instance's exports

function exportsFor(flavour, module) {
    if (!instances.has(flavour)) {
        const exports = new WebAssembly.Instance(module, {}).exports;
        exports._initialize();
        instances.set(flavour, exports);
    }
    return instances.get(flavour);
}

class KrakleProcessor extends AudioWorkletProcessor {
    static get parameterDescriptors() {
        // The controls plug-in's defaults. No minimum or maximum beyond a
        // float's: what reaches the noise is exactly what the graph sums.
        return [
            { name: 'gain', defaultValue: 0.5, automationRate: 'a-rate' },
            { name: 'range', defaultValue: 0.5, automationRate: 'a-rate' },
            { name: 'sparse', defaultValue: 0.4, automationRate: 'a-rate' },
        ];
    }

    constructor(options) {
        super();
        const { module, flavour = 'plain', seed = 1, mode = 'raw', settings, playing = false } = options.processorOptions;
        this.port.onmessage = (event) => this.onMessage(event.data);
        this.closed = false;
        let exports;
        try {
            exports = exportsFor(flavour, module);
        } catch (error) {
            this.fail(`could not make the WebAssembly instance: ${error.message}`);
            return;
        }
        const voice = exports.krakle_voice_open();
        if (voice < 0) {
            this.fail(`all ${exports.krakle_voices() - 1} voices of this audio context are in use`);
            return;
        }
        this.exports = exports;
        this.voice = voice;
        exports.krakle_voice_start(voice, seed >>> 0);
        const memory = exports.memory.buffer;
        const frames = exports.krakle_block_frames();
        this.gain = new Float32Array(memory, exports.krakle_gain(), frames);
        this.range = new Float32Array(memory, exports.krakle_range(), frames);
        this.sparse = new Float32Array(memory, exports.krakle_sparse(), frames);
        this.out = new Float32Array(memory, exports.krakle_out(), frames);
        this.controls = mode === 'playground' ? new Controls(sampleRate, settings, { fade: playing ? 1 : 0 }) : null;
        this.seed = seed >>> 0;
        // What the last quantum received, for the page and its tests: the
        // first sample of each input, and how many quanta were rendered.
        this.received = new Float32Array(3);
        this.quanta = 0;
        this.port.postMessage({ type: 'ready', pipeline: exports.krakle_uses_pipeline() === 1, voice });
    }

    fail(error) {
        this.closed = true;
        this.port.postMessage({ type: 'ready', error });
    }

    onMessage(message) {
        if (this.closed) return;
        const controls = this.controls;
        if (message.type === 'seed') {
            this.seed = message.seed >>> 0;
            this.exports.krakle_voice_start(this.voice, this.seed);
        } else if (message.type === 'settings' && controls) {
            controls.set(message.settings);
        } else if (message.type === 'play' && controls) {
            // From the seed's first sample and the modulation's start, as a render.
            this.exports.krakle_voice_start(this.voice, this.seed);
            controls.restart();
            controls.fade.jump(0);
            controls.fadeTo(1);
        } else if (message.type === 'stop' && controls) {
            controls.fadeTo(0);
        } else if (message.type === 'close') {
            this.exports.krakle_voice_close(this.voice);
            this.closed = true;
        } else if (message.type === 'report') {
            this.port.postMessage({
                type: 'report',
                gain: this.received[0],
                range: this.received[1],
                sparse: this.received[2],
                quanta: this.quanta,
                faded: controls ? controls.faded : false,
                meter: controls && message.meter ? controls.meter() : null,
            });
        }
    }

    process(inputs, outputs, parameters) {
        if (this.closed) return false;
        const output = outputs[0];
        if (output.length === 0) return true;
        const channel = output[0];
        const count = Math.min(channel.length, this.out.length);
        const controls = this.controls;
        if (controls) {
            controls.inputs(this.gain, this.range, this.sparse, count);
        } else {
            copyParameter(parameters.gain, this.gain, count);
            copyParameter(parameters.range, this.range, count);
            copyParameter(parameters.sparse, this.sparse, count);
        }
        this.received[0] = this.gain[0];
        this.received[1] = this.range[0];
        this.received[2] = this.sparse[0];
        this.exports.krakle_voice_render(this.voice, count);
        const out = this.out;
        if (controls) {
            const noise = outputs[1] && outputs[1][0];
            if (noise) for (let i = 0; i < count; ++i) noise[i] = out[i];
            controls.output(out, count);
        }
        for (let i = 0; i < count; ++i) channel[i] = out[i];
        for (let c = 1; c < output.length; ++c) output[c].set(channel);
        this.quanta += 1;
        return true;
    }
}

// A parameter's values for count frames: one value held, or one per frame.
function copyParameter(values, into, count) {
    if (values.length === 1) {
        into.fill(values[0], 0, count);
    } else {
        for (let i = 0; i < count; ++i) into[i] = values[i];
    }
}

registerProcessor('krakle', KrakleProcessor);
