-- Makes an Ardour session for ardour-bounce.sh, run by ardour7-lua: one track
-- of CHANNELS inputs and outputs with the LV2 plug-in URI first on it, at
-- seed 1, Gain 0.5, Range 0.5, Sparse 0.9 and Follow timeline on (Level and
-- Allow overs at their defaults: 0 dB, limited), and a range marker from
-- START to END (timeline frames) that the script turns into the session
-- range. A mono track with one output reaches the master's left input
-- without a panner, which at its centre would scale the samples by -3 dB.
-- The environment gives the settings:
--
--   ARDOUR_BOUNCE_FOLDER  the session's folder (made here)
--   ARDOUR_BOUNCE_NAME    the session's name
--   ARDOUR_BOUNCE_URI     the plug-in
--   ARDOUR_BOUNCE_CHANNELS, ARDOUR_BOUNCE_RATE, ARDOUR_BOUNCE_START, ARDOUR_BOUNCE_END
--
-- Prints "ardour-bounce-lua: session saved" when the session is saved, and
-- otherwise what failed, with exit status 1.
local function check(ok, what)
    if not ok then
        print("ardour-bounce-lua: " .. what)
        os.exit(1)
    end
end
local function setting(name)
    local value = os.getenv("ARDOUR_BOUNCE_" .. name)
    check(value ~= nil and value ~= "", "ARDOUR_BOUNCE_" .. name .. " is not set")
    return value
end
local folder, name, uri = setting("FOLDER"), setting("NAME"), setting("URI")
local channels, rate = tonumber(setting("CHANNELS")), tonumber(setting("RATE"))
local start, finish = tonumber(setting("START")), tonumber(setting("END"))

check(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no None (Dummy) backend")
AudioEngine:set_sample_rate(rate)
check(AudioEngine:start(false) == 0, "the engine does not start")
local s = create_session(folder, name, rate)
check(s ~= nil, "create_session failed")
local tracks = s:new_audio_track(channels, channels, nil, 1, "Krakle",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
check(tracks:size() == 1, "no track")
local track = tracks:front()
local plugin = ARDOUR.LuaAPI.new_plugin(s, uri, ARDOUR.PluginType.LV2, "")
check(not plugin:isnil(), "Ardour does not find " .. uri)
check(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in cannot go on the track")
-- Its control ports in port order, the latency output among them (Ardour
-- counts it): gain, range, sparse, seed, level, latency, follow, enabled,
-- overs. The script checks the saved port values by symbol.
local settings = { [0] = 0.5, [1] = 0.5, [2] = 0.9, [3] = 1, [6] = 1 }
for index, value in pairs(settings) do
    check(ARDOUR.LuaAPI.set_processor_param(plugin, index, value), "control " .. index .. " refuses " .. value)
end
for index, value in pairs(settings) do
    local now = ARDOUR.LuaAPI.get_processor_param(plugin, index, true)
    check(math.abs(now - value) < 1e-6, "control " .. index .. " is " .. now .. ", not " .. value)
end
check(track:n_outputs():n_audio() == channels, "the track has " .. track:n_outputs():n_audio() .. " outputs")
-- The Lua API makes no session range; a range marker does, turned into the
-- session range in the saved file.
s:locations():add_range(Temporal.timepos_t(start), Temporal.timepos_t(finish))
check(s:save_state("", false, false, false, false, false) == 0, "save_state failed")
close_session()
print("ardour-bounce-lua: session saved")
