package zelisr.hook;

/**
 * The test hook of the registry classes, in its plain form: switched off for good.
 *
 * <p>{@link #ON} is a compile-time constant false, so javac drops every {@code if (Hook.ON)}
 * block from the registry classes and the reference jar runs them without any hook at all. The
 * scripted test jar is compiled from the same registry sources against another Hook with the
 * same members.
 */
public final class Hook {
    public static final boolean ON = false;

    /** Returned by {@link #before} when the call goes ahead normally. */
    public static final Object PROCEED = new Object();

    private Hook() {
    }

    public static Object before(String key, Object... args) {
        return PROCEED;
    }

    public static boolean scripted(Object exception) {
        return false;
    }

    /** Nothing is ever reset in the plain registry. */
    public static void onReset(Runnable action) {
    }
}
