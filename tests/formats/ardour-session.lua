-- Makes an Ardour session for ardour-bounce.sh, run by ardour7-lua: one track
-- of CHANNELS inputs and outputs with the plug-in first on it, at seed 1,
-- Gain 0.5, Range 0.5, Sparse 0.9 and Follow timeline on (Level and Allow
-- overs at their defaults: 0 dB, limited), and a range marker from START to
-- END (timeline frames) that the script turns into the session range. A mono
-- track with one output reaches the master's left input without a panner,
-- which at its centre would scale the samples by -3 dB. The environment
-- gives the settings:
--
--   ARDOUR_BOUNCE_FOLDER  the session's folder (made here)
--   ARDOUR_BOUNCE_NAME    the session's name
--   ARDOUR_BOUNCE_TYPE    LV2 or VST3
--   ARDOUR_BOUNCE_URI     the plug-in: an LV2 URI, a VST3 plug-in's name
--   ARDOUR_BOUNCE_FROM    VST3: the folder its bundle must come from (every
--                         VST3 plug-in named Krakle... that Ardour knows)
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
local folder, name, kind, uri = setting("FOLDER"), setting("NAME"), setting("TYPE"), setting("URI")
local channels, rate = tonumber(setting("CHANNELS")), tonumber(setting("RATE"))
local start, finish = tonumber(setting("START")), tonumber(setting("END"))
check(kind == "LV2" or kind == "VST3", "ARDOUR_BOUNCE_TYPE is LV2 or VST3, not " .. kind)

check(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no None (Dummy) backend")
AudioEngine:set_sample_rate(rate)
check(AudioEngine:start(false) == 0, "the engine does not start")
local s = create_session(folder, name, rate)
check(s ~= nil, "create_session failed")
if kind == "VST3" then
    local from = setting("FROM")
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.type == ARDOUR.PluginType.VST3 and string.find(info.name, "Krakle", 1, true) == 1 then
            check(string.find(info.path, from, 1, true) == 1, "Ardour knows " .. info.name .. " from " .. info.path)
        end
    end
end
local tracks = s:new_audio_track(channels, channels, nil, 1, "Krakle",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
check(tracks:size() == 1, "no track")
local track = tracks:front()
local plugin = ARDOUR.LuaAPI.new_plugin(s, uri, ARDOUR.PluginType[kind], "")
check(not plugin:isnil(), "Ardour does not find " .. uri)
check(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in cannot go on the track")
-- The controls by name: set_processor_param numbers them as Ardour does
-- (for LV2 the control ports in port order, the latency output among them;
-- for VST3 the plug-in's parameters). The script checks the saved values.
local settings = { Gain = 0.5, Range = 0.5, Sparse = 0.9, Seed = 1, ["Follow timeline"] = 1 }
local controls = plugin:to_insert():plugin(0)
local found = {}
for n = 0, controls:parameter_count() - 1 do
    local id, refs = controls:nth_parameter(n, false)
    if refs[2] and controls:parameter_is_control(id) and controls:parameter_is_input(id) then
        local label = controls:parameter_label(id)
        if settings[label] ~= nil then found[label] = n end
    end
end
for label, value in pairs(settings) do
    local n = found[label]
    check(n ~= nil, "no control " .. label)
    check(ARDOUR.LuaAPI.set_processor_param(plugin, n, value), "control " .. label .. " refuses " .. value)
end
for label, value in pairs(settings) do
    local now = ARDOUR.LuaAPI.get_processor_param(plugin, found[label], true)
    check(math.abs(now - value) < 1e-6, "control " .. label .. " is " .. now .. ", not " .. value)
end
-- A VST3 plug-in's processor takes the values in the engine's next cycles,
-- and Ardour saves the processor's state beside them (and loads it after
-- them): the engine runs a while first.
ARDOUR.LuaAPI.usleep(500000)
check(track:n_outputs():n_audio() == channels, "the track has " .. track:n_outputs():n_audio() .. " outputs")
-- The Lua API makes no session range; a range marker does, turned into the
-- session range in the saved file.
s:locations():add_range(Temporal.timepos_t(start), Temporal.timepos_t(finish))
check(s:save_state("", false, false, false, false, false) == 0, "save_state failed")
close_session()
print("ardour-bounce-lua: session saved")
