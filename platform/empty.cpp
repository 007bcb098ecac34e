// Placeholder translation unit for a platform kind that has no code yet.
