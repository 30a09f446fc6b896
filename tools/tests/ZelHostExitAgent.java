// A Java agent that ends the JVM while it starts, as a failing agent or start-up check would.
public final class ZelHostExitAgent {
    private ZelHostExitAgent() {}

    public static void premain(String arguments) {
        System.exit(3);
    }
}
