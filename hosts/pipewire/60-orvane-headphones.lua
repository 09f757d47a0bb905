-- Orvane Headphones: streams played into the Orvane sinks keep their own
-- channels (see scripts/orvane-headphones-streams.lua).
load_script ("orvane-headphones-streams.lua")
