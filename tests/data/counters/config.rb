# expect: lines=16 source=8 comment=8 todo=1 blank=2 mixed=2
require "json"

=begin
A configuration loader.

Reads settings from JSON.
=end
module Config
  DEFAULTS = { "color" => "#333" }.freeze # dark grey

  def self.load(path)
    raise "no file: #{path}" unless File.exist?(path) #TODO: a custom error
    JSON.parse(File.read(path))
  end
end
