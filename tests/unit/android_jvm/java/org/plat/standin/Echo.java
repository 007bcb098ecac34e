package org.plat.standin;

/** Values of every kind the bridge passes, handed back changed so a test sees they arrived. */
public final class Echo {
    public static final int ANSWER = 42;
    public static final long BIG = 1L << 40;
    public static final boolean ON = true;
    public static final double HALF = 0.5;
    public static final String GREETING = "填色 🎨";
    public static final String NOTHING = null;

    private final String name;

    public Echo(String name, int copies) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < copies; ++i) {
            b.append(name);
        }
        this.name = b.toString();
    }

    public String name() {
        return name;
    }

    public static String describe(boolean z, int i, long j, float f, double d, String s, Object o) {
        return z + " " + i + " " + j + " " + f + " " + d + " " + (s == null ? "null" : "[" + s + "]") + " "
                + (o == null ? "null" : o.getClass().getName());
    }

    public static boolean not(boolean z) {
        return !z;
    }

    public static int twice(int i) {
        return 2 * i;
    }

    public static long twice(long j) {
        return 2 * j;
    }

    public static float twice(float f) {
        return 2 * f;
    }

    public static double twice(double d) {
        return 2 * d;
    }

    /** The text reversed by code point, or null for null. */
    public static String reverse(String s) {
        return s == null ? null : new StringBuilder(s).reverse().toString();
    }

    public static int length(String s) {
        return s.codePointCount(0, s.length());
    }

    public static Object nothing() {
        return null;
    }

    public static void raise(String reason) {
        throw new IllegalArgumentException(reason);
    }
}
