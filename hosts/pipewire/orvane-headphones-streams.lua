-- Orvane Headphones: a stream played into one of the Orvane sinks keeps the
-- channels it has. The sound server fills a wider sink's channels from the
-- ones a stream has (its "upmix"), so stereo played into the 7.1 sink would
-- reach the virtualizer as a made-up 7.1 and play several dB too loud, and a
-- 5.1 stream would get its rear channels copied to the sides. This script
-- turns that upmix off on every stream linked to one of the sinks, and gives
-- the stream its own setting back when it moves to another device.
--
-- WirePlumber runs it from the fragment 60-orvane-headphones.lua in its
-- policy.lua.d folder.

nodes_om = ObjectManager { Interest { type = "node" } }
links_om = ObjectManager { Interest { type = "link" } }

-- The upmix setting of each stream found linked to a sink, by node id, to
-- give back when it is linked elsewhere.
upmix_before = {}

local function isOrvaneSink (node)
  local props = node.properties
  return props["media.class"] == "Audio/Sink" and
      string.find (props["node.name"] or "", "^orvane_headphones_") ~= nil
end

local function setUpmix (node, upmix)
  node:set_param ("Props", Pod.Object {
    "Spa:Pod:Object:Param:Props", "Props",
    params = Pod.Struct { "channelmix.upmix", upmix },
  })
end

local function lookupNode (id)
  return nodes_om:lookup {
    Constraint { "bound-id", "=", tonumber (id), type = "gobject" },
  }
end

links_om:connect ("object-added", function (_, link)
  local props = link.properties
  local stream = lookupNode (props["link.output.node"])
  local target = lookupNode (props["link.input.node"])
  if not stream or not target or
      stream.properties["media.class"] ~= "Stream/Output/Audio" then
    return
  end
  local id = stream["bound-id"]
  if isOrvaneSink (target) then
    if upmix_before[id] == nil then
      upmix_before[id] = stream.properties["channelmix.upmix"] ~= "false"
      Log.info (stream, "plays into " .. target.properties["node.name"] ..
          " with its own channels")
      setUpmix (stream, false)
    end
  elseif upmix_before[id] ~= nil and
      target.properties["media.class"] == "Audio/Sink" then
    setUpmix (stream, upmix_before[id])
    upmix_before[id] = nil
  end
end)

nodes_om:connect ("object-removed", function (_, node)
  upmix_before[node["bound-id"]] = nil
end)

nodes_om:activate ()
links_om:activate ()
