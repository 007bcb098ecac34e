package org.plat.standin;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * What the stand-ins were asked, in order: one line per call, "Class.method(Type value, ...)"
 * with each argument's runtime class, so the tests see what actually arrived on the Java side.
 */
public final class Calls {
    private static final List<String> lines = new ArrayList<>();
    private static final Map<String, Thread> threads = new HashMap<>();
    private static final Map<String, String> failing = new HashMap<>();

    private Calls() {}

    /** Records a call; throws when the test armed a failure for it. */
    public static synchronized void enter(String name, Object... args) {
        StringBuilder line = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) {
                line.append(", ");
            }
            Object a = args[i];
            line.append(a == null ? "null" : a.getClass().getSimpleName() + " " + a);
        }
        lines.add(line.append(')').toString());
        threads.put(name, Thread.currentThread());
        String reason = failing.remove(name);
        if (reason != null) {
            throw new IllegalStateException(reason);
        }
    }

    /** The next call of `name` throws IllegalStateException(reason). */
    public static synchronized void failNext(String name, String reason) {
        failing.put(name, reason);
    }

    /** The recorded lines, cleared. */
    public static synchronized String[] take() {
        String[] out = lines.toArray(new String[0]);
        lines.clear();
        return out;
    }

    /** The thread that made the latest call of `name`, or null. */
    public static synchronized Thread threadOf(String name) {
        return threads.get(name);
    }

    /** How many live Java threads have that name. */
    public static int liveThreadsNamed(String name) {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.isAlive() && t.getName().equals(name)) {
                ++n;
            }
        }
        return n;
    }

    public static synchronized void reset() {
        lines.clear();
        threads.clear();
        failing.clear();
    }
}
