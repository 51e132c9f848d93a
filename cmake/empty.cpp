// A target made only of other targets' objects or libraries still needs one source of its own.
