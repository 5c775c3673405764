function run() { return "a/b".split(/\//).length / 2; }
