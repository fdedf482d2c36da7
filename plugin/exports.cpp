// libsonquet's own translation unit: everything it holds comes from
// sonquet_core, linked whole; the export list is exports.map.
