// The AudioWorklet processor that plays Krakle: one WebAssembly instance of
// the noise entry per node, made from the compiled module the page passes in
// processorOptions (a worklet cannot fetch). Each render quantum it copies
// the three parameters (a-rate: one value when held, one per sample when
// automated or driven by a node) into the module's input buffers, renders,
// and copies the module's output out. process() allocates nothing: every
// view of the module's memory is made here, once, and the memory never grows.
'use strict';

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
        const { module, seed } = options.processorOptions;
        const exports = new WebAssembly.Instance(module, {}).exports;
        exports._initialize();
        exports.krakle_start(seed >>> 0);
        this.exports = exports;
        const memory = exports.memory.buffer;
        const frames = exports.krakle_block_frames();
        this.gain = new Float32Array(memory, exports.krakle_gain(), frames);
        this.range = new Float32Array(memory, exports.krakle_range(), frames);
        this.sparse = new Float32Array(memory, exports.krakle_sparse(), frames);
        this.out = new Float32Array(memory, exports.krakle_out(), frames);
        // What the last quantum received, for the page and its tests: the
        // first sample of each input, and how many quanta were rendered.
        this.received = new Float32Array(3);
        this.quanta = 0;
        this.port.onmessage = (event) => this.onMessage(event.data);
        this.port.postMessage({ type: 'ready', pipeline: exports.krakle_uses_pipeline() === 1 });
    }

    onMessage(message) {
        if (message.type === 'seed') {
            this.exports.krakle_start(message.seed >>> 0);
        } else if (message.type === 'report') {
            this.port.postMessage({
                type: 'report',
                gain: this.received[0],
                range: this.received[1],
                sparse: this.received[2],
                quanta: this.quanta,
            });
        }
    }

    process(inputs, outputs, parameters) {
        const output = outputs[0];
        if (output.length === 0) return true;
        const channel = output[0];
        const count = Math.min(channel.length, this.out.length);
        copyParameter(parameters.gain, this.gain, count);
        copyParameter(parameters.range, this.range, count);
        copyParameter(parameters.sparse, this.sparse, count);
        this.received[0] = this.gain[0];
        this.received[1] = this.range[0];
        this.received[2] = this.sparse[0];
        this.exports.krakle_render(count);
        const out = this.out;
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
